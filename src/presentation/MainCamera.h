#pragma once
// MainCamera: the view the player sees the match through: the object tagged "MainCamera" (the
// camera rig's shake object). Displays turn towards it and sounds fade with distance from it.

namespace vx::engine {
class Transform;
}

namespace Vexbrum {

class MainCamera {
public:
    static constexpr const char* kTag = "MainCamera";
    // The first active object with the tag in the current world, or nullptr.
    static vx::engine::Transform* Find();
};

}  // namespace Vexbrum
