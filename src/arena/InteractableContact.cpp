/*
 * Filters the pickup's physics callbacks by layer and rebroadcasts those that pass as named events
 * on the pickup's own object.
 */
#include "arena/InteractableContact.h"

#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(InteractableContact)

void InteractableContact::Describe(Describer<InteractableContact>& d) {
    d.Field("playerLayer", &InteractableContact::playerLayer);
}

void InteractableContact::OnCollisionEnter(const Collision& c) {
    // The mask holds one bit per layer: with the default 1 << 11, an object on layer 11 passes and
    // one on layer 10 does not.
    if (c.gameObject && IsCarLayer(c.gameObject->layer))
        VexMessagingExtensions::BroadcastEvent(&gameObject(), GameMessages::EventOnInteractableContactCarEnter, c);
}

void InteractableContact::OnCollisionExit(const Collision& c) {
    if (c.gameObject && IsCarLayer(c.gameObject->layer))
        VexMessagingExtensions::BroadcastEvent(&gameObject(), GameMessages::EventOnInteractableContactCarExit, c);
}

void InteractableContact::OnTriggerEnter(Collider& other) {
    // Trigger events carry a Collider pointer and contact events a Collision, so a listener's
    // Callback must be declared with the payload type of the event it subscribes to.
    if (IsCarLayer(other.gameObject().layer))
        VexMessagingExtensions::BroadcastEvent(&gameObject(), GameMessages::EventOnInteractableTriggerCarEnter, &other);
}

void InteractableContact::OnTriggerExit(Collider& other) {
    if (IsCarLayer(other.gameObject().layer))
        VexMessagingExtensions::BroadcastEvent(&gameObject(), GameMessages::EventOnInteractableTriggerCarExit, &other);
}

}  // namespace Vexbrum
