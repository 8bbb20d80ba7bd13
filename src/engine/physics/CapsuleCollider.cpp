/*
 * Registers the capsule's fields with their limits and copies them into the Shape that the physics
 * world builds from.
 */
#include "engine/physics/CapsuleCollider.h"

namespace vx::engine {

VX_REGISTER(CapsuleCollider)

void CapsuleCollider::Describe(Describer<CapsuleCollider>& d) {
    d.Field("center", &CapsuleCollider::center);
    d.Field("radius", &CapsuleCollider::radius).Min(0);
    d.Field("height", &CapsuleCollider::height).Min(0);
    d.Field("direction", &CapsuleCollider::direction).Range(0, 2);
}

// The scale is left out here; bounds() and MakeConvex apply it.
Collider::Shape CapsuleCollider::GetShape() const {
    Shape s;
    s.kind = Shape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

}  // namespace vx::engine
