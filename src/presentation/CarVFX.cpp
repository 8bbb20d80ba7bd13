/*
 * Answers a car's collisions, damage and death with particle effects and raises an event for each.
 * Awake looks up the pool and the health component, and OnEnable then subscribes to the health and
 * to the car's message hub. Pickup handlers work out a point and pass it to SpawnCarHitEffect;
 * damage and death lead to the other two spawn methods. The kill listener follows a separate span,
 * from Start to OnDestroy. A missing pool or explosion template costs only the particles, as the
 * events are still raised.
 */
#include "presentation/CarVFX.h"

#include "car/CarDamageInflictor.h"
#include "car/CarHealth.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "uikit/pool/ObjectPool.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(CarVFX)

void CarVFX::Describe(Describer<CarVFX>& d) {
    d.Field("hitEffectTemplate", &CarVFX::hitEffectTemplate);
    d.Field("carCollisionEffectTemplate", &CarVFX::carCollisionEffectTemplate);
    d.Field("explosionEffectTemplate", &CarVFX::explosionEffectTemplate);
    d.Field("defaultHitEffectRotation", &CarVFX::defaultHitEffectRotation);
    d.Method("SpawnCarHitEffect", &CarVFX::SpawnCarHitEffect);
    d.Method("SpawnCarDamageEffect", &CarVFX::SpawnCarDamageEffect);
    d.Method("SpawCarExplosion", &CarVFX::SpawCarExplosion);
    d.Method("OnDeath", &CarVFX::OnDeath);
}

void CarVFX::Awake() {
    // Converted once here, so a later change to defaultHitEffectRotation does not reach the
    // effects; hitEffectRotation is what the spawns read.
    hitEffectRotation = math::Euler(defaultHitEffectRotation);
    pool_.Reset(GetComponent<vx::uikit::ObjectPool>());
    if (!pool_) Debug::LogError(gameObject().GetName() + " is missing component ObjectPool");
    carHealth_.Reset(GetComponent<CarHealth>());
}

void CarVFX::Start() {
    damageInflictor_.Reset(GetComponent<CarDamageInflictor>());
    // Not paired with OnEnable and OnDisable: the listener stays registered while this component
    // is disabled and is removed in OnDestroy.
    if (CarDamageInflictor* d = damageInflictor_.Get()) d->OnEnemyKilled.Add(Callback<>(this, &CarVFX::OnEnemyKilled));
}

void CarVFX::OnDestroy() {
    if (CarDamageInflictor* d = damageInflictor_.Get()) d->OnEnemyKilled.Remove(Callback<>(this, &CarVFX::OnEnemyKilled));
}

void CarVFX::OnEnable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactInteractableEnter,
                                             Callback<Collision>(this, &CarVFX::OnContactInteractableEnter));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactInteractableExit,
                                             Callback<Collision>(this, &CarVFX::OnContactInteractableExit));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarTriggerInteractableEnter,
                                             Callback<Collider*>(this, &CarVFX::OnTriggerInteractableEnter));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarTriggerInteractableExit,
                                             Callback<Collider*>(this, &CarVFX::OnTriggerInteractableExit));
    // Relies on Awake having filled carHealth_; a car without health still gets its pickup
    // effects.
    if (CarHealth* h = carHealth_.Get()) {
        h->OnDeath.Add(Callback<>(this, &CarVFX::OnDeath));
        // The hit position goes directly to the spawn method, with no handler in between.
        h->OnHitAt.Add(Callback<Vector3>(this, &CarVFX::SpawnCarDamageEffect));
    }
}

void CarVFX::OnDisable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactInteractableEnter,
                                                Callback<Collision>(this, &CarVFX::OnContactInteractableEnter));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactInteractableExit,
                                                Callback<Collision>(this, &CarVFX::OnContactInteractableExit));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarTriggerInteractableEnter,
                                                Callback<Collider*>(this, &CarVFX::OnTriggerInteractableEnter));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarTriggerInteractableExit,
                                                Callback<Collider*>(this, &CarVFX::OnTriggerInteractableExit));
    // Each Remove has to name the same object and method as its Add in OnEnable, so a listener
    // added there needs its counterpart here.
    if (CarHealth* h = carHealth_.Get()) {
        h->OnDeath.Remove(Callback<>(this, &CarVFX::OnDeath));
        h->OnHitAt.Remove(Callback<Vector3>(this, &CarVFX::SpawnCarDamageEffect));
    }
}

void CarVFX::SpawnCarHitEffect(const Vector3& position) {
    if (vx::uikit::ObjectPool* pool = pool_.Get()) pool->Spawn(hitEffectTemplate, position, hitEffectRotation);
    // Raised outside the pool check, so listeners hear of the hit even when no particles could be
    // spawned.
    OnHitEffectSpawned.Invoke();
}

void CarVFX::SpawnCarDamageEffect(const Vector3& position) {
    if (vx::uikit::ObjectPool* pool = pool_.Get()) pool->Spawn(carCollisionEffectTemplate, position, hitEffectRotation);
    // Shares the explosion event, so a listener cannot tell a ram from the car's own explosion by
    // the event alone.
    OnExplosionEffectSpawned.Invoke();
}

void CarVFX::SpawCarExplosion(const Vector3& position) {
    if (explosionEffectTemplate) {
        World& w = World::Current();
        // The delayed removal is given to the world, so it needs no timer on this car, which may
        // be gone before the effect ends.
        if (GameObject* boom = w.Instantiate(*explosionEffectTemplate, position, hitEffectRotation))
            w.Destroy(boom, kExplosionLifetime);
    } else {
        Debug::LogWarning(gameObject().GetName() + ": CarVFX has no explosion effect");
    }
    // Reached with or without a template: a car that has none logs a warning but still announces
    // its explosion.
    OnExplosionEffectSpawned.Invoke();
}

void CarVFX::OnDeath() { SpawCarExplosion(transform().position()); }

void CarVFX::OnEnemyKilled() { OnExplosionEffectSpawned.Invoke(); }

void CarVFX::OnContactInteractableEnter(const Collision& c) {
    // Only the first contact point is used, so one collision gives one effect however many points
    // it has.
    if (!c.contacts.empty()) {
        SpawnCarHitEffect(c.contacts.front().point);
        return;
    }
    // With no contact points the effect goes halfway between the two objects: a car at (0, 0, 0)
    // and a pickup at (4, 0, 2) give (2, 0, 1). With no other transform both ends are the car, and
    // the effect lands on its position.
    const Vector3 other = c.transform ? c.transform->position() : transform().position();
    SpawnCarHitEffect(CenterPosition(transform().position(), other));
}

void CarVFX::OnTriggerInteractableEnter(Collider* other) {
    // A trigger event brings a collider but no contact points, so the midpoint is always used; a
    // null collider puts the effect at the car itself.
    const Vector3 at = other ? other->transform().position() : transform().position();
    SpawnCarHitEffect(CenterPosition(transform().position(), at));
}

}  // namespace Vexbrum
