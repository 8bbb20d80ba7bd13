#include "car/CarContact.h"

#include <string_view>

#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(CarContact)

void CarContact::Describe(Describer<CarContact>& d) {
    d.Requires("Rigidbody");
    d.Field("groundLayer", &CarContact::groundLayer);
    d.Field("garageLayer", &CarContact::garageLayer);
    d.Field("interactableLayer", &CarContact::interactableLayer);
    d.Field("playerLayer", &CarContact::playerLayer);
}

void CarContact::Classify(const Collision& c, bool enter) {
    const GameObject* other = c.gameObject;
    if (!other) return;
    const int layer = other->layer;
    std::string_view name;
    if (InMask(groundLayer, layer))
        name = enter ? GameMessages::EventOnCarContactGroundEnter : GameMessages::EventOnCarContactGroundExit;
    else if (InMask(interactableLayer, layer))
        name = enter ? GameMessages::EventOnCarContactInteractableEnter : GameMessages::EventOnCarContactInteractableExit;
    else if (InMask(playerLayer, layer))
        name = enter ? GameMessages::EventOnCarContactPlayerEnter : GameMessages::EventOnCarContactPlayerExit;
    else if (InMask(garageLayer, layer))
        name = enter ? GameMessages::EventOnCarContactGarageEnter : GameMessages::EventOnCarContactGarageExit;
    else
        return;
    VexMessagingExtensions::BroadcastEvent(&gameObject(), name, c);
}

void CarContact::OnCollisionEnter(const Collision& c) { Classify(c, true); }
void CarContact::OnCollisionExit(const Collision& c) { Classify(c, false); }

void CarContact::OnTriggerEnter(Collider& other) {
    if (!InMask(interactableLayer, other.gameObject().layer)) return;
    VexMessagingExtensions::BroadcastEvent(&gameObject(), GameMessages::EventOnCarTriggerInteractableEnter, &other);
}

void CarContact::OnTriggerExit(Collider& other) {
    if (!InMask(interactableLayer, other.gameObject().layer)) return;
    VexMessagingExtensions::BroadcastEvent(&gameObject(), GameMessages::EventOnCarTriggerInteractableExit, &other);
}

}  // namespace Vexbrum
