/*
 * Turns a mesh name into a shape and builds the matrices that place it. WorldMatrix times
 * LocalMatrix takes a point of the unit mesh into the world.
 */
#include "engine/render/MeshRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Transform.h"

namespace vx::engine {
VX_REGISTER(MeshRenderer)
void MeshRenderer::Describe(Describer<MeshRenderer>& d) {
    d.Field("mesh", &MeshRenderer::mesh);
    d.Field("size", &MeshRenderer::size);
    d.Field("offset", &MeshRenderer::offset);
    d.Field("rotation", &MeshRenderer::rotation);
    d.Field("color", &MeshRenderer::color);
    d.Field("castShadows", &MeshRenderer::castShadows);
}

// The match is exact and case-sensitive, so "Box" gives Unknown.
MeshRenderer::Shape MeshRenderer::ParseShape(const std::string& n) {
    if (n == "box") return Shape::Box;
    if (n == "sphere") return Shape::Sphere;
    if (n == "cylinder") return Shape::Cylinder;
    if (n == "capsule") return Shape::Capsule;
    if (n == "plane") return Shape::Plane;
    return Shape::Unknown;
}

MeshRenderer::Shape MeshRenderer::shape() const { return ParseShape(mesh); }

glm::mat4 MeshRenderer::LocalMatrix() const {
    // Each glm call multiplies on the right, so the last one acts on a point first: with size 2
    // and offset 3 along an unrotated axis, 0.5 becomes 1, then 4.
    glm::mat4 m = glm::translate(glm::mat4(1), offset);
    // Same order as the transform's Euler angles: Z first, then X, then Y.
    m = glm::rotate(m, glm::radians(rotation.y), math::Up);
    m = glm::rotate(m, glm::radians(rotation.x), math::Right);
    m = glm::rotate(m, glm::radians(rotation.z), math::Forward);
    return glm::scale(m, size);
}

glm::mat4 WorldMatrix(const Transform& t) {
    glm::mat4 local = glm::translate(glm::mat4(1), t.localPosition) * glm::mat4_cast(t.localRotation) *
                      glm::scale(glm::mat4(1), t.localScale);
    // The parent's matrix goes on the left, so the local pose applies first. Nothing is cached;
    // each call walks up to the root.
    return t.parent() ? WorldMatrix(*t.parent()) * local : local;
}
}  // namespace vx::engine
