#pragma once
// InteractablePointsEffect: a pickup that awards points and 1 coin to the first car to touch it:
// `points` when `fixedPoints`, else a uniformly random number from `minimumRandomPoints` up to but
// not including `maximumRandomPoints`. Only the car's owning peer has the scorer, so only it
// awards them.

#include "arena/InteractableEffect.h"

namespace Vexbrum {

class InteractablePointsEffect : public InteractableEffect {
    VX_TYPE(InteractablePointsEffect, InteractableEffect)
public:
    bool fixedPoints = true;
    int points = 50;
    int minimumRandomPoints = 25;
    int maximumRandomPoints = 100;

    // The points one touch awards.
    int DrawPoints() const;
    void ApplyEffect(vx::engine::GameObject& target) override;
    static void Describe(vx::engine::Describer<InteractablePointsEffect>& d);
};

}  // namespace Vexbrum
