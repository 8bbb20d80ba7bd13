/*
 * Applying the effect draws the points at that moment and pays them, with one coin, into the
 * scorer of the car that was passed in.
 */
#include "arena/InteractablePointsEffect.h"

#include "arena/ArenaRandom.h"
#include "car/CarScorer.h"
#include "engine/GameObject.h"

namespace Vexbrum {

VX_REGISTER(InteractablePointsEffect)

void InteractablePointsEffect::Describe(vx::engine::Describer<InteractablePointsEffect>& d) {
    d.Field("fixedPoints", &InteractablePointsEffect::fixedPoints);
    d.Field("points", &InteractablePointsEffect::points).Min(0);
    d.Field("minimumRandomPoints", &InteractablePointsEffect::minimumRandomPoints).Min(0);
    d.Field("maximumRandomPoints", &InteractablePointsEffect::maximumRandomPoints).Min(0);
}

void InteractablePointsEffect::ApplyEffect(vx::engine::GameObject& target) {
    effectApplied = true;
    // A target without a CarScorer is skipped before DrawPoints runs, so no random number is drawn
    // for it, though effectApplied is already true.
    if (CarScorer* scorer = target.GetComponent<CarScorer>()) scorer->AddPoints(DrawPoints(), 1);
}

}  // namespace Vexbrum

namespace Vexbrum {

int InteractablePointsEffect::DrawPoints() const {
    return fixedPoints ? points : ArenaRandom::Range(minimumRandomPoints, maximumRandomPoints);
}

}  // namespace Vexbrum
