/*
 * Turns a car's entry into a trigger into a destruction request and follows the pickup's state on
 * this peer. The trigger message leads through DestroyInteractable to the Destructable, whose
 * answer comes back as OnDestroyed; the Respawnable later calls OnRespawned. The listeners are
 * held only while the component is enabled, and the collider's enabled state decides whether the
 * pickup can be collected.
 */
#include "arena/ConsumableObject.h"

#include "arena/Destructable.h"
#include "arena/InteractableEffect.h"
#include "arena/Respawnable.h"
#include "core/ComponentExtensions.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "uikit/tween/TweenAnimation.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::ComponentExtensions::InitializeComponentVar;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(ConsumableObject)

void ConsumableObject::Describe(Describer<ConsumableObject>& d) {
    d.Requires("Rigidbody");
    d.Requires("InteractableContact");
    d.Requires("Destructable");
    d.Requires("Respawnable");
    d.Field("destructable", &ConsumableObject::destructable);
    d.Field("respawnable", &ConsumableObject::respawnable);
    d.Field("myCollider", &ConsumableObject::myCollider);
    d.Field("myRigidbody", &ConsumableObject::myRigidbody);
    d.Field("effect", &ConsumableObject::effect);
    d.Field("doAnim", &ConsumableObject::doAnim);
    d.Field("rendererGOs", &ConsumableObject::rendererGOs);
}

void ConsumableObject::Awake() {
    InitializeComponentVar(*this, destructable);
    InitializeComponentVar(*this, respawnable);
    InitializeComponentVar(*this, myCollider);
    InitializeComponentVar(*this, myRigidbody);
    // A reference that is already set is kept; the lookup on the same object only fills an empty
    // one.
    if (!effect) effect = GetComponent<InteractableEffect>();
    if (!doAnim) doAnim = GetComponent<vx::uikit::TweenAnimation>();
    // Kinematic, so that gravity and collisions do not move the pickup; as a trigger, the collider
    // reports cars without stopping them.
    if (Rigidbody* b = myRigidbody.Get()) b->isKinematic = true;
    if (Collider* c = myCollider.Get()) c->isTrigger = true;
}

void ConsumableObject::OnEnable() {
    VexMessagingExtensions::AddEventListener(&gameObject(), GameMessages::EventOnInteractableTriggerCarEnter,
                                             Callback<Collider*>(this, &ConsumableObject::OnTriggerCarEnter));
    // This listener also keeps the object alive: a Destructable without listeners removes the
    // whole game object, and nothing would be left to respawn.
    if (Destructable* d = destructable.Get()) d->SetDestroyAction(Callback<double>(this, &ConsumableObject::OnDestroyed));
    if (Respawnable* r = respawnable.Get()) r->SetRespawnAction(Callback<>(this, &ConsumableObject::OnRespawned));
}

void ConsumableObject::OnDisable() {
    // Each removal names the same object and method as its registration in OnEnable; keep the two
    // lists in step.
    VexMessagingExtensions::RemoveEventListener(&gameObject(), GameMessages::EventOnInteractableTriggerCarEnter,
                                                Callback<Collider*>(this, &ConsumableObject::OnTriggerCarEnter));
    if (Destructable* d = destructable.Get())
        d->RemoveDestroyAction(Callback<double>(this, &ConsumableObject::OnDestroyed));
    if (Respawnable* r = respawnable.Get()) r->RemoveRespawnAction(Callback<>(this, &ConsumableObject::OnRespawned));
}

bool ConsumableObject::IsAvailable() const {
    const Destructable* d = destructable.Get();
    const Collider* c = myCollider.Get();
    // Still true between a car's entry and the arrival of the destruction, because
    // OnTriggerCarEnter hides the renderers only.
    return d && !d->IsDestroyed() && c && c->IsEnabled();
}

void ConsumableObject::DestroyInteractable() {
    if (Destructable* d = destructable.Get(); d && !d->IsDestroyed()) d->Destroy();
}

void ConsumableObject::ShowRenderers(bool shown) {
    for (auto& r : rendererGOs)
        if (GameObject* go = r.Get()) go->SetActive(shown);
}

void ConsumableObject::OnTriggerCarEnter(Collider* const&) {
    DestroyInteractable();
    // Hidden without waiting for the network, so the player sees the pickup go at the moment of
    // contact.
    ShowRenderers(false);
}

void ConsumableObject::OnDestroyed(double) {
    ShowRenderers(false);
    // With the collider off, a car driving through the hidden pickup cannot collect it again
    // before it respawns.
    if (Collider* c = myCollider.Get()) c->SetEnabled(false);
}

void ConsumableObject::OnRespawned() {
    ShowRenderers(true);
    // The effect is armed again before the collider is turned on, so the first car to enter finds
    // it ready.
    if (InteractableEffect* e = effect.Get()) e->effectApplied = false;
    if (vx::uikit::TweenAnimation* anim = doAnim.Get()) anim->RestartById("1");
    if (Collider* c = myCollider.Get()) c->SetEnabled(true);
}

}  // namespace Vexbrum
