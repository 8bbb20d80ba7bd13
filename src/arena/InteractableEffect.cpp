/*
 * Turns the pickup's contact and trigger events into at most one ApplyEffect call until the flag
 * is cleared again. Both handlers share `effectApplied`: they test it, while ApplyEffect sets it.
 */
#include "arena/InteractableEffect.h"

#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(InteractableEffect)

void InteractableEffect::Describe(Describer<InteractableEffect>& d) {
    d.Requires("InteractableContact");
    d.Field("effectApplied", &InteractableEffect::effectApplied).InspectOnly();
}

void InteractableEffect::OnEnable() {
    VexMessagingExtensions::AddEventListener(&gameObject(), GameMessages::EventOnInteractableContactCarEnter,
                                             Callback<Collision>(this, &InteractableEffect::OnContactCarEnter));
    VexMessagingExtensions::AddEventListener(&gameObject(), GameMessages::EventOnInteractableTriggerCarEnter,
                                             Callback<Collider*>(this, &InteractableEffect::OnTriggerCarEnter));
}

// Removal passes freshly built callbacks, so each must name the same event, object and method as
// its partner in OnEnable; a listener added there needs its own line here.
void InteractableEffect::OnDisable() {
    VexMessagingExtensions::RemoveEventListener(&gameObject(), GameMessages::EventOnInteractableContactCarEnter,
                                                Callback<Collision>(this, &InteractableEffect::OnContactCarEnter));
    VexMessagingExtensions::RemoveEventListener(&gameObject(), GameMessages::EventOnInteractableTriggerCarEnter,
                                                Callback<Collider*>(this, &InteractableEffect::OnTriggerCarEnter));
}

void InteractableEffect::OnContactCarEnter(const Collision& c) {
    // An override of ApplyEffect has to set the flag itself, because nothing here does; otherwise
    // each further touch would give the effect again.
    if (effectApplied) return;
    // The body's object is preferred over the object that was hit, so a touch on a child collider
    // still reaches the object holding the car's Rigidbody.
    GameObject* car = c.rigidbody ? &c.rigidbody->gameObject() : c.gameObject;
    if (car) ApplyEffect(*car);
}

void InteractableEffect::OnTriggerCarEnter(Collider* const& car) {
    if (effectApplied || !car) return;
    ApplyEffect(car->gameObject());
}

}  // namespace Vexbrum
