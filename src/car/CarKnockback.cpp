/*
 * Pushes whatever this car runs into by applying an impulse to the other body when a contact
 * begins. The component listens on its own game object while enabled, with separate handlers for
 * interactables and for players' cars. An interactable gets a fixed impulse forward and up; a car
 * gets one along this car's forward, scaled by CappedShare so that the push itself does not drive
 * it beyond its boosted top speed.
 */
#include "car/CarKnockback.h"

#include <algorithm>
#include <cmath>

#include "car/CarMovement.h"

#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/physics/Rigidbody.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(CarKnockback)

void CarKnockback::Describe(Describer<CarKnockback>& d) {
    d.Field("interactableCollisionForce", &CarKnockback::interactableCollisionForce).Min(0);
    d.Field("carCollisionForce", &CarKnockback::carCollisionForce).Min(0);
}

void CarKnockback::OnEnable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactInteractableEnter,
                                             Callback<Collision>(this, &CarKnockback::OnInteractableEnter));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactInteractableExit,
                                             Callback<Collision>(this, &CarKnockback::OnInteractableExit));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactPlayerEnter,
                                             Callback<Collision>(this, &CarKnockback::OnPlayerEnter));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactPlayerExit,
                                             Callback<Collision>(this, &CarKnockback::OnPlayerExit));
}

void CarKnockback::OnDisable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactInteractableEnter,
                                                Callback<Collision>(this, &CarKnockback::OnInteractableEnter));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactInteractableExit,
                                                Callback<Collision>(this, &CarKnockback::OnInteractableExit));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactPlayerEnter,
                                                Callback<Collision>(this, &CarKnockback::OnPlayerEnter));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactPlayerExit,
                                                Callback<Collision>(this, &CarKnockback::OnPlayerExit));
}

// The contact record's body pointer is valid only during this broadcast, which is where the
// impulse is applied.
void CarKnockback::OnInteractableEnter(const Collision& c) {
    if (!c.rigidbody) return;
    // The sum is not normalised: for a level car it points 45 degrees up and its length is about
    // 1.41, so the impulse is 1.41 times the configured force.
    const Vector3 dir = transform().forward() + math::Up;
    c.rigidbody->AddForce(dir * interactableCollisionForce, ForceMode::Impulse);
}

void CarKnockback::OnPlayerEnter(const Collision& c) {
    if (!c.rigidbody) return;
    const Vector3 impulse = transform().forward() * carCollisionForce;
    const CarMovement* pushed = c.gameObject ? c.gameObject->GetComponent<CarMovement>() : nullptr;
    if (!pushed) {
        c.rigidbody->AddForce(impulse, ForceMode::Impulse);
        return;
    }
    // An impulse divided by mass is the velocity change it causes, which is what the cap applies
    // to; the floor avoids dividing by a zero mass.
    const float share = CappedShare(c.rigidbody->velocity(), impulse / std::max(c.rigidbody->mass, 1e-4f),
                                    pushed->boostedMaxSpeed);
    if (share > 0) c.rigidbody->AddForce(impulse * share, ForceMode::Impulse);
}

float CarKnockback::CappedShare(const Vector3& velocity, const Vector3& change, float cap) {
    const float a = glm::dot(change, change);
    if (a <= 0) return 0;
    // A car already above the cap is held to its present speed instead, so a push that slows it is
    // applied whole. At 25 with a cap of 20, a change of -10 gives 15 and returns 1, while a
    // forward change returns 0.
    const float now = glm::dot(velocity, velocity);
    if (glm::dot(velocity + change, velocity + change) <= std::max(cap * cap, now)) return 1;
    // The largest s with |velocity + s * change| = max(cap, |velocity|).
    const float b = 2 * glm::dot(velocity, change);
    // c is never above 0, so the larger root is the share wanted. From rest, with a change of 30
    // and a cap of 20: a = 900, b = 0, c = -400, root = 1200, and the share is 1200 / 1800, about
    // 0.67.
    const float c = now - std::max(cap * cap, now);
    const float root = std::sqrt(std::max(0.0f, b * b - 4 * a * c));
    return std::clamp((-b + root) / (2 * a), 0.0f, 1.0f);
}

}  // namespace Vexbrum
