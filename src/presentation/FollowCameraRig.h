#pragma once
// FollowCameraRig: the camera's rig. Every LateUpdate (after the cars have moved) it moves its
// own object smoothly towards the target's position and turns it about the vertical axis towards
// the target's heading; the camera hangs below it as a child (behind and above, looking down at
// the target), with the shake object under that. Smoothing is exponential: each second closes
// the fraction 1 - e^-speed of the remaining gap, whatever the frame rate.
//
// With no target, a destroyed target, or following switched off, the rig stays where it is.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace Vexbrum {

class FollowCameraRig : public vx::engine::Component {
    VX_TYPE(FollowCameraRig, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::Transform> target;
    bool followEnabled = true;
    float moveSpeed = 3;      // 1/s: how fast the position catches up
    float turnSpeed = 1.5f;   // 1/s: how fast the heading catches up
    bool followHeading = true;  // false: keeps its own heading, follows only the position

    void SetTarget(vx::engine::Transform* t) { target.Reset(t); }
    vx::engine::Transform* Target() const { return target.Get(); }
    // Puts the rig on the target at once (a new match, a jump), without smoothing.
    void SnapToTarget();
    // One smoothing step of `dt` seconds (LateUpdate does it with the frame's time step).
    void Follow(float dt);

    void LateUpdate() override;

    static void Describe(vx::engine::Describer<FollowCameraRig>& d);
};

}  // namespace Vexbrum
