/*
 * Turns the car's physics callbacks into named events on its own object. Classify sends ground,
 * garage and pickup collisions straight on, but car collisions go through a record per other car
 * in cars_: PlayerEnter counts open touches, PlayerExit stamps the time when that count reaches
 * zero, and FixedUpdate sends the exit event once the cars have stayed apart long enough. Triggers
 * bypass Classify and are reported for pickups alone.
 */
#include "car/CarContact.h"

#include <string_view>
#include <vector>

#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/World.h"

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
    // PlayerEnter and PlayerExit dereference c.gameObject without a test of their own, so they
    // rely on this return.
    if (!other) return;
    const int layer = other->layer;
    std::string_view name;
    if (InMask(groundLayer, layer))
        name = enter ? GameMessages::EventOnCarContactGroundEnter : GameMessages::EventOnCarContactGroundExit;
    else if (InMask(interactableLayer, layer))
        name = enter ? GameMessages::EventOnCarContactInteractableEnter : GameMessages::EventOnCarContactInteractableExit;
    else if (InMask(playerLayer, layer))
        return enter ? PlayerEnter(c) : PlayerExit(c);
    else if (InMask(garageLayer, layer))
        name = enter ? GameMessages::EventOnCarContactGarageEnter : GameMessages::EventOnCarContactGarageExit;
    else
        return;
    VexMessagingExtensions::BroadcastEvent(&gameObject(), name, c);
}

void CarContact::PlayerEnter(const Collision& c) {
    CarTouch& t = cars_[c.gameObject->GetInstanceID()];
    // Must be read before the lines below change both fields. A fresh record holds 0 and -1 and so
    // counts as new. With a touch at 10.0, a parting at 10.2 and a touch at 10.9, partedAt is
    // still 10.2, so the contact continues and no second enter event goes out.
    const bool continues = t.touching > 0 || t.partedAt >= 0;
    t.other = Ref<GameObject>(c.gameObject);
    ++t.touching;
    t.partedAt = -1;
    if (!continues) VexMessagingExtensions::BroadcastEvent(&gameObject(), GameMessages::EventOnCarContactPlayerEnter, c);
}

void CarContact::PlayerExit(const Collision& c) {
    auto it = cars_.find(c.gameObject->GetInstanceID());
    // An exit whose enter is no longer on record, for instance after OnDisable emptied the map, is
    // ignored, which keeps the count from going negative.
    if (it == cars_.end() || it->second.touching <= 0) return;
    if (--it->second.touching == 0) it->second.partedAt = Time::time();
}

// Ends the contacts of cars that have stayed apart long enough.
void CarContact::FixedUpdate() {
    if (cars_.empty()) return;
    // Expired contacts are gathered first and broadcast after the loop, because a listener that
    // led to OnDisable would clear cars_ and invalidate the iterator.
    std::vector<Ref<GameObject>> parted;
    for (auto it = cars_.begin(); it != cars_.end();) {
        if (it->second.partedAt >= 0 && Time::time() - it->second.partedAt >= kBounceSeconds) {
            parted.push_back(it->second.other);
            it = cars_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Ref<GameObject>& other : parted) {
        Collision c;
        // When the other car is gone the event still goes out, so listeners must accept a record
        // without an object.
        if (GameObject* go = other.Get()) {
            c.gameObject = go;
            c.transform = &go->transform();
            c.rigidbody = go->GetComponent<Rigidbody>();
        }
        VexMessagingExtensions::BroadcastEvent(&gameObject(), GameMessages::EventOnCarContactPlayerExit, c);
    }
}

// A car that is switched off starts afresh.
void CarContact::OnDisable() { cars_.clear(); }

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
