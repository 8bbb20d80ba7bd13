#pragma once
// CapsuleCollider: a capsule around `center` along axis `direction` (0 X, 1 Y, 2 Z); `height` is
// the full length including both caps (a height below 2 * radius makes a sphere).

#include "engine/physics/Collider.h"

namespace vx::engine {

class CapsuleCollider : public Collider {
    VX_TYPE(CapsuleCollider, Collider)
public:
    Vector3 center{0};
    float radius = 0.5f;
    float height = 2;
    int direction = 1;

    Shape GetShape() const override;
    static void Describe(Describer<CapsuleCollider>& d);
};

}  // namespace vx::engine
