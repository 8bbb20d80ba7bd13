/*
 * Takes `damage` from the touching car's health through CarHealth; a car without that component
 * loses nothing, yet the effect is used up all the same.
 */
#include "arena/InteractableBombEffect.h"

#include "car/CarHealth.h"
#include "engine/GameObject.h"

namespace Vexbrum {

VX_REGISTER(InteractableBombEffect)

void InteractableBombEffect::Describe(vx::engine::Describer<InteractableBombEffect>& d) {
    d.Field("damage", &InteractableBombEffect::damage).Min(0);
}

void InteractableBombEffect::ApplyEffect(vx::engine::GameObject& target) {
    effectApplied = true;
    if (CarHealth* health = target.GetComponent<CarHealth>()) health->ReduceHealth(damage);
}

}  // namespace Vexbrum
