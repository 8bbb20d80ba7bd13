#pragma once
// Camera: the view the window draws the 3D scene from: the object's world position, looking
// along its forward (+Z) with its up. A plain model: the window reads it, nothing here draws.
// The window uses the active camera tagged "MainCamera", else the first active one.

#include "engine/Component.h"
#include "engine/Math.h"

namespace vx::engine {

class Camera : public Component {
    VX_TYPE(Camera, Component)
public:
    float fieldOfView = 60;      // vertical, degrees
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 500;
    Color backgroundColor{0.42f, 0.62f, 0.86f, 1};

    // The camera the window draws from in the current world, or nullptr.
    static Camera* main();
    static void Describe(Describer<Camera>& d);
};

}  // namespace vx::engine
