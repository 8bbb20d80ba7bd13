/*
 * Lists a scene's root objects, leaving out entries that now have a parent.
 */
#include "engine/Scene.h"

#include "engine/GameObject.h"

namespace vx::engine {

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (GameObject* go : roots_)
        if (!go->transform().parent()) out.push_back(go);
    return out;
}

}  // namespace vx::engine
