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
//
// Two cars in one collision touch and part several times as they bounce off each other, and a
// car that rams another keeps driving into it after the shove. Each touch was a new contact, so
// one pass rammed, and shoved, again and again. A car contact therefore ends only once the two
// cars have been apart for kBounceSeconds; touching again before then continues it: one
// "EventOnCarContactPlayerEnter" per collision, and its Exit when they have truly parted (with a
// record naming the other car, or none of it when it is gone by then).

#include <cstdint>
#include <map>

#include "engine/Component.h"
#include "engine/Object.h"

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

    // Seconds two cars must stay apart before their contact ends: longer than a shoved car
    // takes to come to a stop in front of the car that shoved it and is still driving into it,
    // shorter than any car takes to turn round for a new ram.
    static constexpr double kBounceSeconds = 1.0;

    void FixedUpdate() override;
    void OnDisable() override;

    static bool InMask(std::uint32_t mask, int layer) {
        return layer >= 0 && layer < 32 && (mask & (1u << static_cast<unsigned>(layer))) != 0;
    }

    static void Describe(vx::engine::Describer<CarContact>& d);

private:
    void Classify(const vx::engine::Collision& c, bool enter);
    void PlayerEnter(const vx::engine::Collision& c);
    void PlayerExit(const vx::engine::Collision& c);

    // A car this one is in contact with, by the other object's instance id.
    struct CarTouch {
        vx::engine::Ref<vx::engine::GameObject> other;
        int touching = 0;        // physics contacts open now
        double partedAt = -1;    // game time the last one ended; -1 while touching
    };
    std::map<std::uint64_t, CarTouch> cars_;
};

}  // namespace Vexbrum
