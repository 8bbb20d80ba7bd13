#pragma once
// Collider: the base of the shapes the physics world collides. A collider moves with the nearest
// enabled Rigidbody on its object or its parents (several colliders of one body form one
// compound shape); without one it is static. A trigger collider reports OnTriggerEnter/Exit
// instead of colliding.
//
// Shape fields (center, size, radius, ...), isTrigger and material are read again before every
// physics step, so setting them at run time takes effect at the next step. Moving a child
// collider relative to its body also counts. Scale: boxes scale per axis; spheres and capsules
// take the largest scale of the axes that shape their radius. Each contact point takes the
// material (friction, bounciness, rolling) of the two colliders that touch there, also when a
// body is made of several colliders.

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/Bounds.h"

namespace vx::engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
    VX_TYPE(Collider, Component)
public:
    bool isTrigger = false;
    float friction = 0.6f;    // 0 = ice; combined with the other collider's by product
    float bounciness = 0.0f;  // 0 = no bounce, 1 = elastic; combined by product
    // A direction in the collider's own frame along which it rolls, as wheels do: its contacts
    // have no friction along it, and its friction across it. Zero (the default): the same
    // friction every way. A contact met head-on along the axis (at the collider's front or back)
    // has ordinary friction.
    Vector3 rollingAxis{0};

    ~Collider() override;

    // The body this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider as the physics world last placed it (its shape and
    // pose from the fields when it is not in a physics world).
    Bounds bounds() const;

    // What a subclass asks the physics world to build. Local to the collider's object, unscaled.
    struct Shape {
        enum class Kind { Box, Sphere, Capsule, Mesh };
        Kind kind = Kind::Box;
        Vector3 center{0};
        Vector3 size{1};   // box: full edge lengths
        float radius = 0.5f;
        float height = 2;  // capsule: full length along `direction`, caps included
        int direction = 1; // capsule axis: 0 X, 1 Y, 2 Z
        const std::vector<Vector3>* vertices = nullptr;  // mesh
        const std::vector<int>* triangles = nullptr;     // mesh: three vertex indices each
        bool operator==(const Shape&) const = default;
    };
    virtual Shape GetShape() const = 0;

    void OnEnable() override;

    static void Describe(Describer<Collider>& d);

    // Physics world bookkeeping.
    PhysicsWorld* physics_ = nullptr;
};

}  // namespace vx::engine
