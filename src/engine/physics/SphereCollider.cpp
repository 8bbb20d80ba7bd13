/*
 * Describes the sphere's fields and hands its centre and radius to the collider code as a Shape,
 * without applying any scale.
 */
#include "engine/physics/SphereCollider.h"

namespace vx::engine {

VX_REGISTER(SphereCollider)

void SphereCollider::Describe(Describer<SphereCollider>& d) {
    d.Field("center", &SphereCollider::center);
    d.Field("radius", &SphereCollider::radius).Min(0);
}

Collider::Shape SphereCollider::GetShape() const {
    Shape s;
    s.kind = Shape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

}  // namespace vx::engine
