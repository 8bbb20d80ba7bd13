/*
 * Heals the touching car by `health` through its CarHealth; when the car has no such component
 * nothing is healed, though the effect is still marked as applied.
 */
#include "arena/InteractableHealthChargeEffect.h"

#include "car/CarHealth.h"
#include "engine/GameObject.h"

namespace Vexbrum {

VX_REGISTER(InteractableHealthChargeEffect)

void InteractableHealthChargeEffect::Describe(vx::engine::Describer<InteractableHealthChargeEffect>& d) {
    d.Field("health", &InteractableHealthChargeEffect::health).Min(0);
}

void InteractableHealthChargeEffect::ApplyEffect(vx::engine::GameObject& target) {
    effectApplied = true;
    if (CarHealth* h = target.GetComponent<CarHealth>()) h->AddHealth(health);
}

}  // namespace Vexbrum
