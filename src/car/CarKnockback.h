#pragma once
// CarKnockback: pushes what the car bumps into. A pickup flies up and away along this car's
// forward; another car is shoved along this car's forward. It runs on every peer's copy of
// every car, without speed or angle condition; a push only has an effect where the pushed body
// is simulated (dynamic), which is on its owner's peer.

#include "engine/Component.h"
#include "engine/physics/Collision.h"

namespace Vexbrum {

class CarKnockback : public vx::engine::Component {
    VX_TYPE(CarKnockback, vx::engine::Component)
public:
    float interactableCollisionForce = 15;  // impulse, N*s, along (forward + up)
    float carCollisionForce = 50;           // impulse, N*s, along forward

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(vx::engine::Describer<CarKnockback>& d);

private:
    void OnInteractableEnter(const vx::engine::Collision& c);
    void OnInteractableExit(const vx::engine::Collision&) {}
    void OnPlayerEnter(const vx::engine::Collision& c);
    void OnPlayerExit(const vx::engine::Collision&) {}
};

}  // namespace Vexbrum
