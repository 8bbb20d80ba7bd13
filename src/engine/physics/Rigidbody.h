#pragma once
// Rigidbody: puts its object under physics. A dynamic body is moved by gravity, forces and
// contacts, and the physics step writes its pose back to the transform; a kinematic body is
// moved only by its transform (or MovePosition/MoveRotation) and pushes dynamic bodies without
// being pushed. The colliders on its object and on children without a Rigidbody of their own
// form its shape.
//
// Fields may be changed at any time; they take effect at the next physics step. Velocities and
// forces act on the body at once when it exists (the physics world builds it on demand).
// Constraint bits freeze world axes: a frozen position coordinate and a frozen rotation axis do
// not change, whatever forces, contacts or velocities say.

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace vx::engine {

class PhysicsWorld;
struct PhysicsBody;

enum class ForceMode {
    Force,           // N, applied over the next step, scaled by 1/mass
    Acceleration,    // m/s^2, applied over the next step, ignoring mass
    Impulse,         // N*s, changes velocity at once by impulse/mass
    VelocityChange,  // m/s, changes velocity at once, ignoring mass
};

class Rigidbody : public Component {
    VX_TYPE(Rigidbody, Component)
public:
    enum Constraints : int {
        None = 0,
        FreezePositionX = 2,
        FreezePositionY = 4,
        FreezePositionZ = 8,
        FreezeRotationX = 16,
        FreezeRotationY = 32,
        FreezeRotationZ = 64,
        FreezePosition = 14,
        FreezeRotation = 112,
        FreezeAll = 126,
    };

    float mass = 1;          // kg, > 0
    float drag = 0;          // 1/s: each step velocity *= 1 / (1 + drag * dt)
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    int constraints = None;  // bit set of Constraints
    // Centre of mass in the object's frame. Automatic: the volume-weighted centre of the solid
    // colliders; otherwise `centerOfMass`.
    bool automaticCenterOfMass = true;
    Vector3 centerOfMass{0};

    ~Rigidbody() override;

    // m/s and rad/s, world space. Setting a velocity wakes the body; frozen axes stay zero.
    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);
    // Velocity of the body at a world point, including its rotation.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;
    // World centre of mass.
    Vector3 worldCenterOfMass() const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPosition, ForceMode mode = ForceMode::Force);

    // The pose of the object. Setting it teleports body and transform at once (no velocity).
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    // Moves towards a pose over the next step: a kinematic body gets the velocity of that move
    // (and pushes what it meets); a dynamic body is placed there, keeping its velocity.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);

    void OnEnable() override;
    static void Describe(Describer<Rigidbody>& d);

    // Physics world bookkeeping.
    PhysicsWorld* physics_ = nullptr;
    PhysicsBody* body_ = nullptr;
    // Velocities set while the body did not exist yet; it starts with them.
    Vector3 pendingVelocity() const { return pendingVelocity_; }
    Vector3 pendingAngularVelocity() const { return pendingAngularVelocity_; }

private:
    PhysicsBody* Body() const;  // builds pending changes first; null without a physics world
    Vector3 pendingVelocity_{0};
    Vector3 pendingAngularVelocity_{0};
};

}  // namespace vx::engine
