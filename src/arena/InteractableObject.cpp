/*
 * Runs a pickup through its cycle of solid, used up, passed through and returned. A car's contact
 * destroys it through Destructable; when the contact ends, or after a delay if it does not, the
 * collider becomes a trigger and the body floats. Respawnable then calls back, and ResetValues
 * puts the pickup at its start pose as a trigger, counts the car colliders inside, and makes it
 * solid again or destroys it once more. The handlers share the collider's `isTrigger` flag as the
 * sign of which phase the pickup is in.
 */
#include "arena/InteractableObject.h"

#include "arena/Destructable.h"
#include "arena/InteractableEffect.h"
#include "arena/Respawnable.h"
#include "core/ComponentExtensions.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "uikit/tween/TweenAnimation.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::ComponentExtensions::InitializeComponentVar;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(InteractableObject)

void InteractableObject::Describe(Describer<InteractableObject>& d) {
    d.Requires("Rigidbody");
    d.Requires("InteractableContact");
    d.Requires("Destructable");
    d.Requires("Respawnable");
    d.Field("destructable", &InteractableObject::destructable);
    d.Field("respawnable", &InteractableObject::respawnable);
    d.Field("myCollider", &InteractableObject::myCollider);
    d.Field("myRigidbody", &InteractableObject::myRigidbody);
    d.Field("effect", &InteractableObject::effect);
    d.Field("doAnim", &InteractableObject::doAnim);
    d.Field("originalPosition", &InteractableObject::originalPosition).InspectOnly();
    d.Field("collisionCount", &InteractableObject::collisionCount).InspectOnly();
}

void InteractableObject::Awake() {
    InitializeComponentVar(*this, destructable);
    InitializeComponentVar(*this, respawnable);
    InitializeComponentVar(*this, myCollider);
    InitializeComponentVar(*this, myRigidbody);
    if (!effect) effect = GetComponent<InteractableEffect>();
    if (!doAnim) doAnim = GetComponent<vx::uikit::TweenAnimation>();
    // The start pose has to be recorded before Start runs ResetValues, which moves the pickup to
    // it.
    originalPosition = transform().position();
    originalRotation = transform().rotation();
    if (Collider* c = myCollider.Get()) c->isTrigger = false;
    if (Rigidbody* b = myRigidbody.Get()) b->isKinematic = false;
}

// The first appearance takes the same path as a respawn, so a car already standing on the spot is
// noticed then too.
void InteractableObject::Start() { StartRoutine(ResetValues()); }

void InteractableObject::OnEnable() {
    const GameObject* me = &gameObject();
    VexMessagingExtensions::AddEventListener(me, GameMessages::EventOnInteractableContactCarEnter,
                                             Callback<Collision>(this, &InteractableObject::OnContactCarEnter));
    VexMessagingExtensions::AddEventListener(me, GameMessages::EventOnInteractableContactCarExit,
                                             Callback<Collision>(this, &InteractableObject::OnContactCarExit));
    VexMessagingExtensions::AddEventListener(me, GameMessages::EventOnInteractableTriggerCarEnter,
                                             Callback<Collider*>(this, &InteractableObject::OnTriggerCarEnter));
    VexMessagingExtensions::AddEventListener(me, GameMessages::EventOnInteractableTriggerCarExit,
                                             Callback<Collider*>(this, &InteractableObject::OnTriggerCarExit));
    if (Destructable* d = destructable.Get()) d->SetDestroyAction(Callback<double>(this, &InteractableObject::OnDestroyed));
    if (Respawnable* r = respawnable.Get()) r->SetRespawnAction(Callback<>(this, &InteractableObject::OnRespawned));
}

void InteractableObject::OnDisable() {
    const GameObject* me = &gameObject();
    VexMessagingExtensions::RemoveEventListener(me, GameMessages::EventOnInteractableContactCarEnter,
                                                Callback<Collision>(this, &InteractableObject::OnContactCarEnter));
    VexMessagingExtensions::RemoveEventListener(me, GameMessages::EventOnInteractableContactCarExit,
                                                Callback<Collision>(this, &InteractableObject::OnContactCarExit));
    VexMessagingExtensions::RemoveEventListener(me, GameMessages::EventOnInteractableTriggerCarEnter,
                                                Callback<Collider*>(this, &InteractableObject::OnTriggerCarEnter));
    VexMessagingExtensions::RemoveEventListener(me, GameMessages::EventOnInteractableTriggerCarExit,
                                                Callback<Collider*>(this, &InteractableObject::OnTriggerCarExit));
    if (Destructable* d = destructable.Get())
        d->RemoveDestroyAction(Callback<double>(this, &InteractableObject::OnDestroyed));
    if (Respawnable* r = respawnable.Get()) r->RemoveRespawnAction(Callback<>(this, &InteractableObject::OnRespawned));
}

void InteractableObject::DestroyInteractable() {
    // The IsDestroyed test lets several cars, or repeated contacts by one car, use the pickup up
    // only once.
    if (Destructable* d = destructable.Get(); d && !d->IsDestroyed()) d->Destroy();
}

void InteractableObject::OnContactCarEnter(const Collision&) { DestroyInteractable(); }

// The car that rammed the pickup passes through it from now on, until the pickup returns.
void InteractableObject::OnContactCarExit(const Collision& c) {
    Collider* mine = myCollider.Get();
    // Once the collider is a trigger, an earlier exit or the delayed routine has already opened
    // the pickup, so a later exit adds no second ignored pair.
    if (!mine || mine->isTrigger || !c.collider) return;
    Physics::IgnoreCollision(*mine, *c.collider, true);
    Ref<Collider> car(c.collider);
    Ref<Collider> self(mine);
    // The restore step may run long after the contact, when the car may be gone, so it holds Refs
    // and tests both before use.
    OnRestorePhysicsCollision.push_back([car, self] {
        if (car && self) Physics::IgnoreCollision(*self.Get(), *car.Get(), false);
    });
    mine->isTrigger = true;
    SetFloating(true);
}

// A trigger does not rest on the floor: while the pickup is passed through it floats, slowing
// to a stop where it was knocked to, instead of falling out of the arena.
void InteractableObject::SetFloating(bool floating) {
    Rigidbody* b = myRigidbody.Get();
    // Repeated calls must not reach the save below. With a rest drag of 0.1, a second
    // SetFloating(true) would store kFloatingDrag over the 0.1, and landing would then keep the
    // floating drag.
    if (!b || floating == floating_) return;
    floating_ = floating;
    if (floating) {
        restDrag_ = b->drag;
        b->useGravity = false;
        b->drag = kFloatingDrag;
    } else {
        b->useGravity = true;
        b->drag = restDrag_;
    }
}

// Counts car colliders inside the trigger, not cars: with two inside the count is 2, and after one
// leaves it is 1, which still means occupied.
void InteractableObject::OnTriggerCarEnter(Collider* const&) { ++collisionCount; }
void InteractableObject::OnTriggerCarExit(Collider* const&) { --collisionCount; }

// A car that keeps pushing the pickup never ends its contact, and a pickup wedged under or
// against a car could hold it for good: once used up, it stops blocking cars shortly anyway.
void InteractableObject::OnDestroyed(double) {
    // One pending routine is enough; its delay runs from the first destruction and is not
    // restarted.
    if (!passThroughLater_.IsRunning()) passThroughLater_ = StartRoutine(PassThroughLater());
}

Routine InteractableObject::PassThroughLater() {
    co_await Wait::Seconds(kPassThroughDelay);
    Collider* mine = myCollider.Get();
    const Destructable* d = destructable.Get();
    // The state is tested again after the delay, because the contact may have ended normally and
    // opened the pickup, or the pickup may no longer be destroyed.
    if (!mine || mine->isTrigger || !d || !d->IsDestroyed()) co_return;
    mine->isTrigger = true;
    SetFloating(true);
}

void InteractableObject::OnRespawned() {
    // A routine left over from the last round could open the pickup too early if it were used up
    // again soon after returning, and while running it would keep OnDestroyed from starting a new
    // one.
    StopRoutine(passThroughLater_);
    StartRoutine(ResetValues());
}

void InteractableObject::PlaceAtStart() {
    transform().SetPosition(originalPosition);
    transform().SetRotation(originalRotation);
    if (Rigidbody* b = myRigidbody.Get()) {
        b->SetPosition(originalPosition);
        b->SetRotation(originalRotation);
        // Velocities are cleared only on a dynamic body. ResetValues calls this twice: the first
        // call, with a kinematic body, sets just the pose, and the second, after the body is
        // dynamic again, also stops it.
        if (!b->isKinematic) {
            b->SetVelocity(Vector3{0});
            b->SetAngularVelocity(Vector3{0});
        }
    }
}

Routine InteractableObject::ResetValues() {
    // Collisions with the cars that passed through are restored first, and the list is emptied so
    // that no pair is restored again in a later round.
    for (auto& restore : OnRestorePhysicsCollision) restore();
    OnRestorePhysicsCollision.clear();
    Collider* c = myCollider.Get();
    Rigidbody* b = myRigidbody.Get();
    // While the spot is checked, the trigger lets a car overlap the pickup without pushing it, and
    // the kinematic body holds it in place against gravity.
    if (c) c->isTrigger = true;
    if (b) b->isKinematic = true;
    // Zeroed before the waits, so that what the next physics steps report decides the test below.
    collisionCount = 0;
    PlaceAtStart();
    // Two frame ends, with at least one whole physics step between them (a frame of the loop
    // may have none): that step reports any car standing in the returned trigger.
    co_await Wait::EndOfFrame();
    co_await Wait::FixedUpdate();
    co_await Wait::FixedUpdate();
    co_await Wait::EndOfFrame();
    if (collisionCount <= 0) {
        SetFloating(false);
        // The body must be dynamic before PlaceAtStart runs again, or that call would skip
        // clearing the velocities.
        if (b) b->isKinematic = false;
        if (c) c->isTrigger = false;
        PlaceAtStart();
        // Re-arming happens only on this branch, so an effect already given stays spent while a
        // car occupies the spot.
        if (InteractableEffect* e = effect.Get()) e->effectApplied = false;
        if (vx::uikit::TweenAnimation* anim = doAnim.Get()) anim->RestartById("1");
    } else {
        // The spot is occupied: the pickup is used up again instead of turning solid inside a car,
        // and the check repeats at the next respawn.
        DestroyInteractable();
        // Gravity is off before the body turns dynamic, since the collider is still a trigger and
        // would not rest on the floor.
        SetFloating(true);
        if (b) b->isKinematic = false;
    }
}

}  // namespace Vexbrum
