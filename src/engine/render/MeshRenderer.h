#pragma once
// MeshRenderer: gives its object a look: a primitive mesh (box, sphere, cylinder, capsule,
// plane) of `size` metres, moved by `offset` and turned by `rotation` (degrees) inside the
// object, in one colour. Multi-part looks (a car's body, cabin and wheels) are child objects
// with a MeshRenderer each. A plain model: the window draws it.
//
// Unit shapes before `size`: a box of 1 x 1 x 1; a sphere of diameter 1; a cylinder and a
// capsule of diameter 1 and height 1 along Y (the capsule's caps inside that height); a plane
// of 1 x 1 in XZ facing up.

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace vx::engine {

class MeshRenderer : public Component {
    VX_TYPE(MeshRenderer, Component)
public:
    enum class Shape { Box, Sphere, Cylinder, Capsule, Plane, Unknown };

    std::string mesh = "box";  // box, sphere, cylinder, capsule, plane
    Vector3 size{1, 1, 1};
    Vector3 offset{0, 0, 0};
    Vector3 rotation{0, 0, 0};
    Color color{0.8f, 0.8f, 0.8f, 1};
    bool castShadows = true;

    // The shape `mesh` names; Unknown for a name that is none of them (drawn as a placeholder).
    Shape shape() const;
    static Shape ParseShape(const std::string& name);
    // The mesh part's matrix within the object: offset, rotation, then size.
    glm::mat4 LocalMatrix() const;
    static void Describe(Describer<MeshRenderer>& d);
};

// The object's world matrix from the local position, rotation and scale of it and its parents.
glm::mat4 WorldMatrix(const Transform& t);

}  // namespace vx::engine
