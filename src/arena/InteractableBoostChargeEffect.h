#pragma once
// InteractableBoostChargeEffect: a pickup that adds `boostCharge` to the boost charge of the first
// car to touch it, capped at the car's maximum. Only the car's driving peer has the movement, so
// only it gives the charge.

#include "arena/InteractableEffect.h"

namespace Vexbrum {

class InteractableBoostChargeEffect : public InteractableEffect {
    VX_TYPE(InteractableBoostChargeEffect, InteractableEffect)
public:
    int boostCharge = 50;
    void ApplyEffect(vx::engine::GameObject& target) override;
    static void Describe(vx::engine::Describer<InteractableBoostChargeEffect>& d);
};

}  // namespace Vexbrum
