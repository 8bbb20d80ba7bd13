#pragma once
// CarContact: the car's single point of contact classification. It receives the physics
// contacts and triggers of the car, sorts the other object by its layer into ground, garage,
// pickup (interactable) or another car (player), and re-broadcasts each as a named event on
// the car's own hub, with the contact record (vx::engine::Collision, a copy valid after the
// callback) or the other collider (vx::engine::Collider*, valid only during the broadcast).
// Movement, knockback, damage and effects listen to those events, not to the physics engine.
//
// Contacts are tested against the masks in the order ground, interactable, player, garage: the
// first match wins, so a layer in both the ground and the player mask counts as ground.

#include <cstdint>

#include "engine/Component.h"

namespace Vexbrum {

class CarContact : public vx::engine::Component {
    VX_TYPE(CarContact, vx::engine::Component)
public:
    // Layer masks: bit n set = layer n belongs to the group.
    std::uint32_t groundLayer = 0;
    std::uint32_t garageLayer = 0;
    std::uint32_t interactableLayer = 0;
    std::uint32_t playerLayer = 0;

    void OnCollisionEnter(const vx::engine::Collision& c) override;
    void OnCollisionExit(const vx::engine::Collision& c) override;
    void OnTriggerEnter(vx::engine::Collider& other) override;
    void OnTriggerExit(vx::engine::Collider& other) override;

    static bool InMask(std::uint32_t mask, int layer) {
        return layer >= 0 && layer < 32 && (mask & (1u << static_cast<unsigned>(layer))) != 0;
    }

    static void Describe(vx::engine::Describer<CarContact>& d);

private:
    void Classify(const vx::engine::Collision& c, bool enter);
};

}  // namespace Vexbrum
