#pragma once
// InteractableEffect: what a pickup gives the first car that touches it once it is armed. It
// listens on its pickup's hub from enable to disable; a touch (contact or trigger) while
// `effectApplied` is false runs ApplyEffect on the touching car's object, which sets the flag
// first, so a second car touching in the same moment gets nothing. The pickup bodies re-arm
// it (clear the flag) when the pickup returns.
//
// Each peer that simulates the touch gives the effect on its own copy: health changes go out
// as requests to the car's owner (CarHealth), while boost charge and points need components
// that only the car's owning peer has, so only that peer gives them.

#include "engine/Component.h"

namespace vx::engine {
class Collider;
struct Collision;
}  // namespace vx::engine

namespace Vexbrum {

class InteractableEffect : public vx::engine::Component {
    VX_TYPE(InteractableEffect, vx::engine::Component)
public:
    bool effectApplied = false;

    // Sets effectApplied; the kinds then give their effect when the target has what it needs.
    virtual void ApplyEffect(vx::engine::GameObject& target) {
        (void)target;
        effectApplied = true;
    }
    void Reset() { effectApplied = false; }

    void OnEnable() override;
    void OnDisable() override;
    static void Describe(vx::engine::Describer<InteractableEffect>& d);

private:
    void OnContactCarEnter(const vx::engine::Collision& c);
    void OnTriggerCarEnter(vx::engine::Collider* const& car);
};

}  // namespace Vexbrum
