/*
 * Moves the rig toward its target after each frame's updates, closing part of the remaining
 * distance and heading, or all of it through SnapToTarget.
 */
#include "presentation/FollowCameraRig.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(FollowCameraRig)

void FollowCameraRig::Describe(Describer<FollowCameraRig>& d) {
    d.Field("target", &FollowCameraRig::target);
    d.Field("followEnabled", &FollowCameraRig::followEnabled);
    d.Field("moveSpeed", &FollowCameraRig::moveSpeed).Min(0);
    d.Field("turnSpeed", &FollowCameraRig::turnSpeed).Min(0);
    d.Field("followHeading", &FollowCameraRig::followHeading);
    d.Method("SnapToTarget", &FollowCameraRig::SnapToTarget);
}

// Ignores followEnabled, so it can place the rig while following is off.
void FollowCameraRig::SnapToTarget() {
    Transform* t = target.Get();
    if (!t) return;
    transform().SetPosition(t->position());
    if (followHeading) transform().SetRotation(math::Euler(0, math::Heading(t->rotation()), 0));
}

void FollowCameraRig::Follow(float dt) {
    Transform* t = target.Get();
    if (!followEnabled || !t || dt <= 0) return;
    Transform& me = transform();
    // The exponential makes the approach independent of frame rate: at moveSpeed 5, 0.02 s closes
    // about 9.5% of the gap.
    const float move = 1 - std::exp(-moveSpeed * dt);
    me.SetPosition(me.position() + (t->position() - me.position()) * move);
    if (followHeading) {
        const float turn = 1 - std::exp(-turnSpeed * dt);
        const float heading = math::Heading(me.rotation());
        const float wanted = math::Heading(t->rotation());
        // DeltaAngle turns the short way, from 350 to 10 degrees through 20, not 340. Pitch and
        // roll are reset to 0.
        me.SetRotation(math::Euler(0, heading + math::DeltaAngle(heading, wanted) * turn, 0));
    }
}

void FollowCameraRig::LateUpdate() { Follow(static_cast<float>(Time::deltaTime())); }

}  // namespace Vexbrum
