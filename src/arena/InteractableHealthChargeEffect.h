#pragma once
// InteractableHealthChargeEffect: a pickup that heals the first car to touch it by `health`
// (capped at the car's maximum).

#include "arena/InteractableEffect.h"

namespace Vexbrum {

class InteractableHealthChargeEffect : public InteractableEffect {
    VX_TYPE(InteractableHealthChargeEffect, InteractableEffect)
public:
    float health = 40;
    void ApplyEffect(vx::engine::GameObject& target) override;
    static void Describe(vx::engine::Describer<InteractableHealthChargeEffect>& d);
};

}  // namespace Vexbrum
