#pragma once
// InteractableBombEffect: a pickup that explodes on the first car to touch it, dealing `damage` to
// its health (a request to the car's owner, like any hit).

#include "arena/InteractableEffect.h"

namespace Vexbrum {

class InteractableBombEffect : public InteractableEffect {
    VX_TYPE(InteractableBombEffect, InteractableEffect)
public:
    float damage = 40;
    void ApplyEffect(vx::engine::GameObject& target) override;
    static void Describe(vx::engine::Describer<InteractableBombEffect>& d);
};

}  // namespace Vexbrum
