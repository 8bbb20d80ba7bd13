#pragma once
// SphereCollider: a sphere of `radius` metres around `center` in the object's frame.

#include "engine/physics/Collider.h"

namespace vx::engine {

class SphereCollider : public Collider {
    VX_TYPE(SphereCollider, Collider)
public:
    Vector3 center{0};
    float radius = 0.5f;

    Shape GetShape() const override;
    static void Describe(Describer<SphereCollider>& d);
};

}  // namespace vx::engine
