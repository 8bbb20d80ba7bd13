/*
 * Describes the camera's fields and chooses the current world's main camera.
 */
#include "engine/render/Camera.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace vx::engine {
VX_REGISTER(Camera)
void Camera::Describe(Describer<Camera>& d) {
    d.Field("fieldOfView", &Camera::fieldOfView).Range(1, 179);
    d.Field("nearClipPlane", &Camera::nearClipPlane).Min(0.001);
    d.Field("farClipPlane", &Camera::farClipPlane).Min(0.01);
    d.Field("backgroundColor", &Camera::backgroundColor);
}

Camera* Camera::main() {
    World* w = World::TryCurrent();
    if (!w) return nullptr;
    Camera* first = nullptr;
    // The first camera tagged "MainCamera" ends the search; the first one found is kept only as a
    // fallback. With no cameras the result is null.
    for (Camera* c : w->FindObjectsOfType<Camera>()) {
        if (c->gameObject().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}
}  // namespace vx::engine
