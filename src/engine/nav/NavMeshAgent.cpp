/*
 * Drives an object along a navigation mesh path, turning it towards the next corner and moving it
 * along its own heading. SetDestination stores the target and Repath fetches corners from the
 * world's NavMesh; Drive then replans when needed, advances through the corners and applies speed
 * and turn. Drive runs from FixedUpdate for an active, non-kinematic Rigidbody and from Update
 * otherwise. The corner list and next_, the index of the corner being approached, are shared by
 * all of these.
 */
#include "engine/nav/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"

namespace vx::engine {

namespace D = NavMeshAgentDefaults;

VX_REGISTER(NavMeshAgent)

namespace {
constexpr float kDestinationReach = 5.0f;  // m: a destination farther off the mesh is refused
constexpr float kArrived = 0.05f;          // m: closer counts as there

Vector3 Flat(Vector3 v) {
    v.y = 0;
    return v;
}

float FlatDistance(const Vector3& a, const Vector3& b) { return glm::length(Flat(b - a)); }

// Horizontal distance from p to the nearest point of the segment; t is clamped so that points
// beyond an end measure to that end. From (3, 4) to the segment (0, 0)-(10, 0) in x and z, t is
// 0.3 and the result 4. A segment of no length counts as the point a.
float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = Flat(b - a), ap = Flat(p - a);
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(ap - ab * t);
}

// Never overshoots: a step of 2 from 0 towards 10 gives 2, and from 9 gives 10. The tiny-length
// test avoids dividing by zero.
Vector3 MoveTowards(const Vector3& from, const Vector3& to, float maxDelta) {
    const Vector3 d = to - from;
    const float len = glm::length(d);
    if (len <= maxDelta || len < 1e-6f) return to;
    return from + d * (maxDelta / len);
}
}  // namespace

void NavMeshAgent::Describe(Describer<NavMeshAgent>& d) {
    d.Field("speed", &NavMeshAgent::speed).Min(0);
    d.Field("angularSpeed", &NavMeshAgent::angularSpeed).Min(0);
    d.Field("acceleration", &NavMeshAgent::acceleration).Min(0);
    d.Field("stoppingDistance", &NavMeshAgent::stoppingDistance).Min(0);
    d.Field("autoBraking", &NavMeshAgent::autoBraking);
    d.Field("isStopped", &NavMeshAgent::isStopped);
}

// Builds at most once until the mesh is cleared, because a failed Build also leaves the request
// flag set. Null means there is nothing to navigate on.
NavMesh* NavMeshAgent::Mesh() {
    NavMesh& m = NavMesh::Of(World::Current());
    if (!m.IsBuilt() && !m.buildRequested()) m.Build();
    return m.IsBuilt() ? &m : nullptr;
}

void NavMeshAgent::OnEnable() { body_ = GetComponent<Rigidbody>(); }

// A refused target leaves the current destination and path alone. Without a path one is searched
// at once; with one, a target that moved far enough only sets wantsPath_, and Drive replans after
// a minimum interval, so following a moving target does not cost a search per call. True means the
// target was accepted, not that a path was found.
bool NavMeshAgent::SetDestination(const Vector3& target) {
    NavMesh* mesh = Mesh();
    if (!mesh || !mesh->SamplePosition(target, kDestinationReach)) return false;
    destination_ = target;
    hasDestination_ = true;
    if (!hasPath()) {
        const Rigidbody* rb = body_.Get();
        Repath(rb && !rb->isKinematic ? rb->position() : transform().position());
    } else if (FlatDistance(target, pathTarget_) > D::kRepathDistance) {
        wantsPath_ = true;
    }
    return true;
}

// The velocity is left alone, so Drive brakes the agent instead of stopping it dead.
void NavMeshAgent::ResetPath() {
    corners_.clear();
    next_ = 0;
    hasDestination_ = false;
    wantsPath_ = false;
    status_ = NavMeshPathStatus::Invalid;
}

void NavMeshAgent::Repath(const Vector3& from) {
    pathTime_ = World::Current().time;
    wantsPath_ = false;
    pathTarget_ = destination_;
    NavMesh* mesh = Mesh();
    std::vector<Vector3> corners;
    status_ = mesh ? mesh->CalculatePath(from, destination_, corners) : NavMeshPathStatus::Invalid;
    if (status_ == NavMeshPathStatus::Invalid) {
        corners_.clear();
        next_ = 0;
        return;
    }
    corners_ = std::move(corners);
    // next_ may only point at 0 when the path is a single corner.
    next_ = corners_.size() > 1 ? 1 : 0;  // the first corner is where the agent stands
}

std::vector<Vector3> NavMeshAgent::RemainingCorners() const {
    if (next_ >= corners_.size()) return {};
    return {corners_.begin() + static_cast<std::ptrdiff_t>(next_), corners_.end()};
}

Vector3 NavMeshAgent::steeringTarget() const {
    return next_ < corners_.size() ? corners_[next_] : transform().position();
}

// Adds the way to the next corner and the legs after it, ignoring height: 3 m to the corner and a
// last leg of 4 m give 7. Without a path it is 0.
float NavMeshAgent::remainingDistance() const {
    if (next_ >= corners_.size()) return 0;
    float d = FlatDistance(transform().position(), corners_[next_]);
    for (std::size_t i = next_ + 1; i < corners_.size(); ++i) d += FlatDistance(corners_[i - 1], corners_[i]);
    return d;
}

bool NavMeshAgent::isBackingOff() const { return World::Current().time < backOffUntil_; }

void NavMeshAgent::BackOff(double seconds) {
    // Taking the later time means a short request cannot cut a longer one. A heldSince_ of -1
    // means the agent is not being held.
    backOffUntil_ = std::max(backOffUntil_, World::Current().time + seconds);
    heldSince_ = -1;
}

// This condition is the exact opposite of the one in FixedUpdate, so only one of them drives the
// agent in a given state.
void NavMeshAgent::Update() {
    const Rigidbody* rb = body_.Get();
    if (!rb || rb->isKinematic || !rb->IsActiveAndEnabled()) Drive(World::Current().deltaTime, false);
}

void NavMeshAgent::FixedUpdate() {
    const Rigidbody* rb = body_.Get();
    if (rb && !rb->isKinematic && rb->IsActiveAndEnabled()) Drive(World::Current().fixedDeltaTime, true);
}

void NavMeshAgent::Drive(double dt, bool physical) {
    // The turn rate below is divided by dt, so a step of no time must end here.
    if (dt <= 0) return;
    Rigidbody* rb = physical ? body_.Get() : nullptr;
    const Vector3 pos = rb ? rb->position() : transform().position();
    const Quaternion rot = rb ? rb->rotation() : transform().rotation();

    if (hasDestination_) {
        const double now = World::Current().time;
        // Compares with the leg being driven, which needs a previous corner, hence next_ > 0.
        const bool pushedOff = next_ > 0 && next_ < corners_.size() &&
                               SegmentDistance(pos, corners_[next_ - 1], corners_[next_]) > D::kOffPathDistance;
        if (!hasPath() || pushedOff || now - pathTime_ >= D::kRepathInterval ||
            (wantsPath_ && now - pathTime_ >= D::kRepathMinInterval))
            Repath(pos);
    }
    while (next_ + 1 < corners_.size() && FlatDistance(pos, corners_[next_]) < D::kCornerRadius) ++next_;

    // An agent pointing straight up or down has no horizontal heading, so +Z stands in for it.
    Vector3 forward = Flat(math::ForwardOf(rot));
    forward = glm::length(forward) > 1e-6f ? glm::normalize(forward) : Vector3(0, 0, 1);
    Vector3 dir = forward;
    float wanted = 0;
    if (hasPath() && !isStopped) {
        // Summed again from `pos` because remainingDistance measures from the transform, not from
        // the body.
        float remaining = FlatDistance(pos, corners_[next_]);
        for (std::size_t i = next_ + 1; i < corners_.size(); ++i) remaining += FlatDistance(corners_[i - 1], corners_[i]);
        const float left = remaining - stoppingDistance;
        const Vector3 to = Flat(corners_[next_] - pos);
        if (left > kArrived && glm::length(to) > 1e-4f) {
            dir = glm::normalize(to);
            wanted = speed;
            // The highest speed from which the agent can still stop in the distance left, from v²
            // = 2ad: with acceleration 8 and 4 m left, 8 m/s. Applied only on the last leg.
            if (autoBraking && next_ + 1 == corners_.size())
                wanted = std::min(wanted, std::sqrt(2 * acceleration * std::max(0.0f, left)));
        }
    }

    // Reading the body's velocity back lets collisions show up here as lost headway.
    const Vector3 current = rb ? Flat(rb->velocity()) : velocity_;
    // Held while it wants to go but makes no headway along its heading, which is the way it
    // drives: stopped by what is in front, or pushed back by something stronger. It backs off
    // for a moment, then comes on again.
    const double now = World::Current().time;
    const bool backing = now < backOffUntil_;
    // The margin of two keeps an agent that is braking to a low speed from being taken for one
    // that is held.
    if (!backing && wanted > 2 * D::kStuckSpeed && glm::dot(current, forward) < D::kStuckSpeed) {
        if (heldSince_ < 0) heldSince_ = now;
        if (now - heldSince_ >= D::kStuckSeconds) BackOff(D::kBackOffSeconds);
    } else if (!backing) {
        heldSince_ = -1;
    }

    // Turn towards the corner, then drive along the new heading (backing off: reverse, and
    // turn the other way, so that it comes on again from a new angle).
    const float heading = glm::degrees(std::atan2(forward.x, forward.z));
    const float want = glm::degrees(std::atan2(dir.x, dir.z));
    const float maxTurn = angularSpeed * static_cast<float>(dt);
    // At 120 degrees per second and a 0.02 s step, the turn is at most 2.4 degrees.
    float turn = std::clamp(math::DeltaAngle(heading, want), -maxTurn, maxTurn);
    // Tests the time again instead of using `backing`, since BackOff may have been called just
    // above.
    if (now < backOffUntil_) turn = -turn;
    const Vector3 newForward = math::AngleAxis(turn, math::Up) * forward;
    // Slows the agent by the cosine of the angle still to turn, half speed at 60 degrees, but not
    // below the minimum factor, so it keeps moving while it turns round.
    const float facing = std::max(D::kMinTurnSpeedFactor, glm::dot(newForward, dir));
    const Vector3 desired = now < backOffUntil_ ? newForward * (-0.5f * speed) : newForward * (wanted * facing);

    velocity_ = MoveTowards(current, desired, acceleration * static_cast<float>(dt));
    if (rb) {
        const Vector3 v = rb->velocity();
        // The vertical velocity stays with the physics, so gravity still works.
        rb->SetVelocity({velocity_.x, v.y, velocity_.z});
        const Vector3 w = rb->angularVelocity();
        // The rate that completes the turn in one step: 2.4 degrees in 0.02 s is about 2.09 rad/s.
        rb->SetAngularVelocity({w.x, glm::radians(turn) / static_cast<float>(dt), w.z});
    } else {
        Transform& t = transform();
        t.SetPosition(t.position() + velocity_ * static_cast<float>(dt));
        t.SetRotation(math::AngleAxis(turn, math::Up) * t.rotation());
    }
}

}  // namespace vx::engine
