#pragma once
// BoxCollider: a box of `size` (full edge lengths, metres) around `center` in the object's frame.

#include "engine/physics/Collider.h"

namespace vx::engine {

class BoxCollider : public Collider {
    VX_TYPE(BoxCollider, Collider)
public:
    Vector3 center{0};
    Vector3 size{1};

    Shape GetShape() const override;
    static void Describe(Describer<BoxCollider>& d);
};

}  // namespace vx::engine
