#pragma once
// ConsumableObject: a trigger pickup that a car collects by driving through it. The collecting
// peer hides it at once and asks for its destruction; every peer hides it and disables its
// trigger when the destruction arrives, and shows it again, re-armed, when it respawns.
//
// Life: available (visible, trigger on, effect armed) -> collected (hidden on the collecting
// peer) -> destroyed on every peer -> after its respawn time, available again on every peer.

#include <vector>

#include "engine/Component.h"

namespace vx::engine {
class Collider;
class Rigidbody;
}  // namespace vx::engine

namespace vx::uikit {
class TweenAnimation;
}

namespace Vexbrum {

class Destructable;
class Respawnable;
class InteractableEffect;

class ConsumableObject : public vx::engine::Component {
    VX_TYPE(ConsumableObject, vx::engine::Component)
public:
    vx::engine::Ref<Destructable> destructable;
    vx::engine::Ref<Respawnable> respawnable;
    vx::engine::Ref<vx::engine::Collider> myCollider;
    vx::engine::Ref<vx::engine::Rigidbody> myRigidbody;
    vx::engine::Ref<InteractableEffect> effect;
    vx::engine::Ref<vx::uikit::TweenAnimation> doAnim;  // its tween "1" restarts on return; optional
    std::vector<vx::engine::Ref<vx::engine::GameObject>> rendererGOs;  // the visible parts

    bool IsAvailable() const;
    void DestroyInteractable();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(vx::engine::Describer<ConsumableObject>& d);

private:
    void OnTriggerCarEnter(vx::engine::Collider* const& car);
    void OnDestroyed(double timestamp);
    void OnRespawned();
    void ShowRenderers(bool shown);
};

}  // namespace Vexbrum
