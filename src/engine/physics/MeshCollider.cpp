/*
 * Describes the mesh's arrays, hands them to the physics world by pointer and checks that they can
 * be built.
 */
#include "engine/physics/MeshCollider.h"

#include <cmath>

namespace vx::engine {

VX_REGISTER(MeshCollider)

void MeshCollider::Describe(Describer<MeshCollider>& d) {
    d.Field("vertices", &MeshCollider::vertices);
    d.Field("triangles", &MeshCollider::triangles);
}

Collider::Shape MeshCollider::GetShape() const {
    Shape s;
    s.kind = Shape::Kind::Mesh;
    // Pointers to this component's own arrays, not copies: the Shape must not outlive the
    // component.
    s.vertices = &vertices;
    s.triangles = &triangles;
    return s;
}

std::string MeshCollider::Validate() const {
    if (triangles.empty()) return "the mesh has no triangles";
    if (triangles.size() % 3 != 0)
        return "triangles holds " + std::to_string(triangles.size()) + " indices, not a multiple of 3";
    // BuildOwn calls this before it indexes vertices with these numbers, so the range check here
    // keeps that loop inside the array.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] < 0 || static_cast<std::size_t>(triangles[i]) >= vertices.size())
            return "triangles[" + std::to_string(i) + "] = " + std::to_string(triangles[i]) + " is not a vertex index (0-" +
                   std::to_string(vertices.size()) + ")";
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].z))
            return "vertices[" + std::to_string(i) + "] is not finite";
    return {};
}

}  // namespace vx::engine
