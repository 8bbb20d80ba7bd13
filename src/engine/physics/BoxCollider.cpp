/*
 * Describes a box for the collider base class: GetShape copies the current centre and size
 * unchanged into a new Shape.
 */
#include "engine/physics/BoxCollider.h"

namespace vx::engine {

VX_REGISTER(BoxCollider)

void BoxCollider::Describe(Describer<BoxCollider>& d) {
    d.Field("center", &BoxCollider::center);
    d.Field("size", &BoxCollider::size);
}

Collider::Shape BoxCollider::GetShape() const {
    Shape s;
    s.kind = Shape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

}  // namespace vx::engine
