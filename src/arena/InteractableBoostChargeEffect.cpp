/*
 * Tops up the touching car's boost: with the default `boostCharge` of 50, a car at 30 is set to
 * 80. Without a CarMovement nothing is added, but the effect still counts as applied.
 */
#include "arena/InteractableBoostChargeEffect.h"

#include "car/CarMovement.h"
#include "engine/GameObject.h"

namespace Vexbrum {

VX_REGISTER(InteractableBoostChargeEffect)

void InteractableBoostChargeEffect::Describe(vx::engine::Describer<InteractableBoostChargeEffect>& d) {
    d.Field("boostCharge", &InteractableBoostChargeEffect::boostCharge).Min(0);
}

void InteractableBoostChargeEffect::ApplyEffect(vx::engine::GameObject& target) {
    effectApplied = true;
    if (CarMovement* m = target.GetComponent<CarMovement>()) m->SetCurrentBoostCharge(m->CurrentBoostCharge() + boostCharge);
}

}  // namespace Vexbrum
