#pragma once
// InteractableObject: a solid pickup that a car rams. The car that makes contact gets the
// pickup's effect and the pickup is marked destroyed across the room; it stays where the ram
// knocked it but turns into a trigger for cars (each car that passed through is kept from
// colliding with it) until it respawns: then it goes back to its starting place, solid and
// armed, with the cars that passed through colliding with it again.
//
// Life: solid and armed -> rammed (effect given, destroyed) -> contact ended (trigger) ->
// respawn (return routine) -> solid and armed; or, when a car stands where it returns, used
// up again at once and waiting for its next respawn time.

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace vx::engine {
class Collider;
class Rigidbody;
struct Collision;
}  // namespace vx::engine

namespace vx::uikit {
class TweenAnimation;
}

namespace Vexbrum {

class Destructable;
class Respawnable;
class InteractableEffect;

class InteractableObject : public vx::engine::Component {
    VX_TYPE(InteractableObject, vx::engine::Component)
public:
    vx::engine::Ref<Destructable> destructable;
    vx::engine::Ref<Respawnable> respawnable;
    vx::engine::Ref<vx::engine::Collider> myCollider;
    vx::engine::Ref<vx::engine::Rigidbody> myRigidbody;
    vx::engine::Ref<InteractableEffect> effect;
    vx::engine::Ref<vx::uikit::TweenAnimation> doAnim;  // its tween "1" restarts on return; optional
    vx::engine::Vector3 originalPosition{0};
    vx::engine::Quaternion originalRotation{1, 0, 0, 0};
    int collisionCount = 0;  // cars inside the pickup while it is a trigger
    std::vector<std::function<void()>> OnRestorePhysicsCollision;

    void DestroyInteractable();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(vx::engine::Describer<InteractableObject>& d);

private:
    void OnContactCarEnter(const vx::engine::Collision& c);
    void OnContactCarExit(const vx::engine::Collision& c);
    void OnTriggerCarEnter(vx::engine::Collider* const& car);
    void OnTriggerCarExit(vx::engine::Collider* const& car);
    void OnDestroyed(double timestamp);
    void OnRespawned();
    vx::engine::Routine ResetValues();
    void PlaceAtStart();
    void SetFloating(bool floating);
    vx::engine::Routine PassThroughLater();

    static constexpr double kPassThroughDelay = 0.5;  // seconds a used-up pickup may still block a car
    vx::engine::RoutineHandle passThroughLater_;

    static constexpr float kFloatingDrag = 4;  // 1/s while passed through: glides about v/4 metres
    bool floating_ = false;
    float restDrag_ = 0;
};

}  // namespace Vexbrum
