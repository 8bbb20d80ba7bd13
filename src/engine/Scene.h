#pragma once
// Scene: a named set of root objects loaded from assets/scenes/<name>.json.

#include <string>
#include <vector>

namespace vx::engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    // Root objects in creation order (live ones only).
    std::vector<GameObject*> GetRootGameObjects() const;

private:
    friend class World;
    friend class SceneLoader;
    friend class Transform;
    std::string name_;
    bool loaded_ = false;
    std::vector<GameObject*> roots_;
};

}  // namespace vx::engine
