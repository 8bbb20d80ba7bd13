#pragma once
// NavMeshAgent: drives its object along the shortest path on the world's navigation mesh to a
// destination. Game code sets `speed` and calls SetDestination; it never sees the mesh.
//
// How it drives. The agent steers like a car: it turns its heading towards the next corner of
// the path at no more than `angularSpeed`, and moves along its own forward direction (slower
// while the corner lies far to the side or behind, so it turns tightly), changing its
// horizontal velocity by at most `acceleration` per second. It stops within
// `stoppingDistance` of the destination; with `autoBraking` it also slows down for it (off by
// default: the agents of this game are cars that arrive at speed, to ram what they chase).
// An agent held (pressed against another body or a wall, or pushed back by a stronger body:
// no headway along its heading) backs off for a moment, turning the other way, and then
// comes on again.
//  - With a dynamic Rigidbody on the object, it drives the body in the fixed step through its
//    velocities (horizontal velocity and the turn rate about Y); the body stays under physics,
//    so it collides, pushes and is pushed, and never passes through walls or other bodies. A
//    knock changes the body's velocity, and the agent takes it back only at `acceleration`.
//  - Without one, it moves the transform itself each frame (scenery, tests).
// The path is found again when the destination moves by more than kRepathDistance (at most
// every kRepathMinInterval seconds), every kRepathInterval seconds, and when the object has
// been pushed off it; with no mesh yet, the agent builds one from the scene with the default
// settings.

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/nav/NavMesh.h"

namespace vx::engine {

class Rigidbody;

// The engine's defaults for agents: the values a NavMeshAgent starts with.
namespace NavMeshAgentDefaults {
inline constexpr float kSpeed = 3.5f;             // m/s, top speed along the path
inline constexpr float kAngularSpeed = 120.0f;    // degrees per second, fastest turn
inline constexpr float kAcceleration = 8.0f;      // m/s^2, fastest change of velocity
inline constexpr float kStoppingDistance = 0.0f;  // m: closer than this to the destination, it stops
inline constexpr bool kAutoBraking = false;       // slows down for the destination when on
inline constexpr float kCornerRadius = 0.75f;     // m: a corner this close counts as passed
inline constexpr float kMinTurnSpeedFactor = 0.3f;  // share of speed kept while facing away from the path
inline constexpr float kRepathDistance = 0.5f;    // m the destination may move before a new path
inline constexpr double kRepathMinInterval = 0.1; // s between two paths for a moving destination
inline constexpr double kRepathInterval = 1.0;    // s: the path is found again at least this often
inline constexpr float kOffPathDistance = 2.0f;   // m off the path segment that counts as pushed off
inline constexpr float kStuckSpeed = 0.5f;        // m/s: less headway than this while wanting to move is held
inline constexpr double kStuckSeconds = 0.5;      // s held in place before it backs off
inline constexpr double kBackOffSeconds = 0.6;    // s of backing off
}  // namespace NavMeshAgentDefaults

class NavMeshAgent : public Component {
    VX_TYPE(NavMeshAgent, Component)
public:
    float speed = NavMeshAgentDefaults::kSpeed;
    float angularSpeed = NavMeshAgentDefaults::kAngularSpeed;
    float acceleration = NavMeshAgentDefaults::kAcceleration;
    float stoppingDistance = NavMeshAgentDefaults::kStoppingDistance;
    bool autoBraking = NavMeshAgentDefaults::kAutoBraking;
    bool isStopped = false;  // true: brakes and holds, keeping its destination

    // False when there is no mesh or the destination is off it (the old path is kept).
    bool SetDestination(const Vector3& target);
    void ResetPath();
    const Vector3& destination() const { return destination_; }
    bool hasPath() const { return !corners_.empty(); }
    NavMeshPathStatus pathStatus() const { return status_; }
    // The corners still ahead, the next one first, the path's end last.
    std::vector<Vector3> RemainingCorners() const;
    Vector3 steeringTarget() const;
    // Along the path from the agent; 0 without a path.
    float remainingDistance() const;
    // Horizontal velocity the agent last drove with (the body's for a physical agent).
    Vector3 velocity() const { return velocity_; }
    bool isBackingOff() const;
    // Backs off now for `seconds` (or on, if it already backs off for longer), as it does by
    // itself when held: for callers that know it gets nowhere where it is.
    void BackOff(double seconds);

    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;

    static void Describe(Describer<NavMeshAgent>& d);

private:
    void Drive(double dt, bool physical);
    void Repath(const Vector3& from);
    NavMesh* Mesh();

    std::vector<Vector3> corners_;
    std::size_t next_ = 0;
    Vector3 destination_{0};
    Vector3 pathTarget_{0};  // the destination the current path was made for
    bool hasDestination_ = false;
    bool wantsPath_ = false;
    double pathTime_ = -1e9;
    NavMeshPathStatus status_ = NavMeshPathStatus::Invalid;
    Vector3 velocity_{0};
    double heldSince_ = -1;     // game time it was first seen held in place; < 0: moving
    double backOffUntil_ = -1;  // game time the current backing off ends
    Ref<Rigidbody> body_;
};

}  // namespace vx::engine
