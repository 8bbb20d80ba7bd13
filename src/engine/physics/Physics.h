#pragma once
// Physics: queries and settings of the current world's physics (made on first use).
//
// Collision rules: two colliders collide and report OnCollisionEnter/Exit when neither is a
// trigger and at least one moves with a dynamic (non-kinematic) body; they report
// OnTriggerEnter/Exit when one is a trigger and at least one moves with a body (kinematic
// counts). Colliders of one body never meet each other. The layer matrix and IgnoreCollision
// can switch any pair off; a switched-off pair neither collides nor reports, and an existing
// contact ends with an Exit at the next step.

#include <cstdint>

#include "engine/Math.h"

namespace vx::engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vector3 point{0};
    Vector3 normal{0};   // surface normal at the hit, unit
    float distance = 0;  // metres from the ray origin
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's body, null when static
    Transform* transform = nullptr;  // the body's transform, else the collider's
};

namespace Physics {
// Every layer but "Ignore Raycast" (2).
inline constexpr std::uint32_t DefaultRaycastLayers = ~(1u << 2);
inline constexpr std::uint32_t AllLayers = ~0u;

Vector3 gravity();  // m/s^2, (0, -9.81, 0) by default
void SetGravity(const Vector3& g);

// The 32x32 layer matrix: symmetric, everything collides by default.
void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
bool GetIgnoreLayerCollision(int layerA, int layerB);
// One pair of colliders; kept until either collider is destroyed.
void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
bool GetIgnoreCollision(const Collider& a, const Collider& b);

// The closest collider hit by the ray within maxDistance, on a layer of layerMask. Triggers are
// skipped unless queryTriggers. `direction` need not be unit length (a zero one hits nothing).
bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit = nullptr,
             float maxDistance = 1e30f, std::uint32_t layerMask = DefaultRaycastLayers,
             bool queryTriggers = false);
}  // namespace Physics

}  // namespace vx::engine
