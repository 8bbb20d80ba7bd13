#pragma once
// MeshCollider: a static triangle mesh (arena floors, ramps). `vertices` in the object's frame,
// `triangles` three indices into `vertices` per triangle. Static only: on an object that moves
// with a Rigidbody it is left out of the body, with an error. A mesh whose indices are out of
// range or not a multiple of three is not built, with an error naming the object.

#include <vector>

#include "engine/physics/Collider.h"

namespace vx::engine {

class MeshCollider : public Collider {
    VX_TYPE(MeshCollider, Collider)
public:
    std::vector<Vector3> vertices;
    std::vector<int> triangles;

    Shape GetShape() const override;
    // An empty string when the mesh can be built, else the reason.
    std::string Validate() const;
    static void Describe(Describer<MeshCollider>& d);
};

}  // namespace vx::engine
