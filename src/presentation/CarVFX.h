#pragma once
// CarVFX: the car's particle effects. It plays a hit effect where the car runs into or through
// a pickup, a collision effect where another car's ram hits it, and the explosion where it dies,
// and tells the camera (through OnHitEffectSpawned / OnExplosionEffectSpawned) when one starts.
// The hit and collision effects come from the car's object pool, which takes each back once its
// particles have died; the explosion is a copy of its own (it outlives the car) destroyed
// 2 seconds later. Every effect is turned by hitEffectRotation (from defaultHitEffectRotation).
//
// Listens, while enabled, on the car's own hub to the pickup contact and trigger events (the
// exits do nothing), and to the car health's OnDeath and OnHitAt. From Start, if the car has a
// CarDamageInflictor (only the driving peer's copy does), an enemy it kills raises
// OnExplosionEffectSpawned too (no particles). So OnExplosionEffectSpawned fires when the car is
// hit by another car, when it explodes and when it destroys an enemy; OnHitEffectSpawned on
// pickup contacts and triggers.

#include <memory>

#include "car/CallbackList.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace vx::engine {
class Collider;
class Template;
struct Collision;
}  // namespace vx::engine

namespace vx::uikit {
class ObjectPool;
}

namespace Vexbrum {

class CarHealth;
class CarDamageInflictor;

class CarVFX : public vx::engine::Component {
    VX_TYPE(CarVFX, vx::engine::Component)
public:
    // Seconds an explosion copy lives.
    static constexpr double kExplosionLifetime = 2.0;

    std::shared_ptr<const vx::engine::Template> hitEffectTemplate;          // pickup hit
    std::shared_ptr<const vx::engine::Template> carCollisionEffectTemplate; // hit taken from a car
    std::shared_ptr<const vx::engine::Template> explosionEffectTemplate;    // the car's explosion
    vx::engine::Vector3 defaultHitEffectRotation{0};  // Euler degrees
    vx::engine::Quaternion hitEffectRotation{1, 0, 0, 0};

    CallbackList<> OnHitEffectSpawned;
    CallbackList<> OnExplosionEffectSpawned;

    void SpawnCarHitEffect(const vx::engine::Vector3& position);
    void SpawnCarDamageEffect(const vx::engine::Vector3& position);
    void SpawCarExplosion(const vx::engine::Vector3& position);
    static vx::engine::Vector3 CenterPosition(const vx::engine::Vector3& a, const vx::engine::Vector3& b) {
        return (a + b) / 2.0f;
    }
    void OnDeath();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(vx::engine::Describer<CarVFX>& d);

private:
    void OnContactInteractableEnter(const vx::engine::Collision& c);
    void OnContactInteractableExit(const vx::engine::Collision&) {}
    void OnTriggerInteractableEnter(vx::engine::Collider* other);
    void OnTriggerInteractableExit(vx::engine::Collider*) {}
    void OnEnemyKilled();

    vx::engine::Ref<vx::uikit::ObjectPool> pool_;
    vx::engine::Ref<CarHealth> carHealth_;
    vx::engine::Ref<CarDamageInflictor> damageInflictor_;
};

}  // namespace Vexbrum
