#pragma once
// CarKnockback: pushes what the car bumps into. A pickup flies up and away along this car's
// forward; another car is shoved along this car's forward. It runs on every peer's copy of
// every car, without speed or angle condition; a push only has an effect where the pushed body
// is simulated (dynamic), which is on its owner's peer.
//
// A push never leaves a car faster than its boosted top speed (or than it already was): the
// impulse is cut to what takes the car's velocity to that speed. Uncut, a shove on top of a car
// already at speed flung it well past any speed it can drive, into the next car and the next hit.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/Collision.h"

namespace Vexbrum {

class CarKnockback : public vx::engine::Component {
    VX_TYPE(CarKnockback, vx::engine::Component)
public:
    float interactableCollisionForce = 15;  // impulse, N*s, along (forward + up)
    float carCollisionForce = 50;           // impulse, N*s, along forward

    void OnEnable() override;
    void OnDisable() override;

    // The share (0 to 1) of a velocity change `change` that leaves `velocity` no faster than
    // `cap`, or than it already is.
    static float CappedShare(const vx::engine::Vector3& velocity, const vx::engine::Vector3& change, float cap);

    static void Describe(vx::engine::Describer<CarKnockback>& d);

private:
    void OnInteractableEnter(const vx::engine::Collision& c);
    void OnInteractableExit(const vx::engine::Collision&) {}
    void OnPlayerEnter(const vx::engine::Collision& c);
    void OnPlayerExit(const vx::engine::Collision&) {}
};

}  // namespace Vexbrum
