#pragma once
// InteractableContact: a pickup's contact classifier. Contacts and triggers with objects on a
// layer of `playerLayer` (the cars) become named events on the pickup's own hub, which the
// pickup body and its effect listen to; anything else raises nothing.
//   contact begins / ends  -> "EventOnInteractableContactCarEnter" / "...CarExit"   (Collision)
//   trigger entered / left -> "EventOnInteractableTriggerCarEnter" / "...CarExit"   (Collider*)

#include <cstdint>

#include "engine/Component.h"

namespace Vexbrum {

class InteractableContact : public vx::engine::Component {
    VX_TYPE(InteractableContact, vx::engine::Component)
public:
    std::int32_t playerLayer = 1 << 11;  // layer mask of the cars

    bool IsCarLayer(int layer) const { return layer >= 0 && layer < 32 && (playerLayer & (1 << layer)) != 0; }

    void OnCollisionEnter(const vx::engine::Collision& c) override;
    void OnCollisionExit(const vx::engine::Collision& c) override;
    void OnTriggerEnter(vx::engine::Collider& other) override;
    void OnTriggerExit(vx::engine::Collider& other) override;
    static void Describe(vx::engine::Describer<InteractableContact>& d);
};

}  // namespace Vexbrum
