/*
 * Finds the main camera's transform by scanning the current world's objects on each call, keeping
 * nothing between calls.
 */
#include "presentation/MainCamera.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Vexbrum {

vx::engine::Transform* MainCamera::Find() {
    vx::engine::World* w = vx::engine::World::TryCurrent();
    if (!w) return nullptr;
    for (vx::engine::GameObject* go : w->AllObjects(false))
        if (go->CompareTag(kTag)) return &go->transform();
    return nullptr;
}

}  // namespace Vexbrum
