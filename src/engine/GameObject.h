#pragma once
// GameObject: a named scene object with an active flag, a layer (0-31), a Transform and
// components. Objects are owned by the World; code keeps Ref<GameObject> to hold on to one.

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace vx::engine {

class Scene;

class GameObject : public Object {
    VX_TYPE(GameObject, void)
public:
    // Use Create (or World::CreateGameObject): the world owns every object.
    explicit GameObject(std::string name = "GameObject");
    // An active object in the active scene of the current world.
    static GameObject* Create(std::string name = "GameObject");
    ~GameObject() override;

    Transform& transform() const { return *transform_; }
    Scene* scene() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Activation runs Awake (first time) and OnEnable on the hierarchy's enabled components;
    // deactivation runs OnDisable on them. Children keep their own flags.
    void SetActive(bool active);
    // Sets the flag without callbacks: the loader does it before Awake.
    void SetActiveFlag(bool a) { activeSelf_ = a; }

    int layer = 0;
    std::string tag = "Untagged";
    bool CompareTag(std::string_view t) const { return tag == t; }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyQueued_ && c->GetType().IsA(T::StaticType())) return static_cast<T*>(c.get());
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyQueued_ && c->GetType().IsA(T::StaticType())) out.push_back(static_cast<T*>(c.get()));
        return out;
    }
    // This object and its descendants, depth first; inactive ones only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    Component* GetComponent(const TypeInfo& type) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Adds a component (and the companions its type requires, first), running Awake and
    // OnEnable at once when the object is active.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(T::StaticType()));
    }
    Component* AddComponent(const TypeInfo& type);

    // Builds a component without lifecycle calls: the loader fills fields before Awake.
    // With `addCompanions` false the required companions are not added (the loader reports
    // them missing instead).
    Component* AddComponentUninitialized(const TypeInfo& type, bool addCompanions = true);

    static void Describe(Describer<GameObject>& d);

private:
    friend class World;
    friend class Transform;
    friend class SceneLoader;
    void CollectHierarchy(std::vector<GameObject*>& out, bool includeInactive) const;

    bool activeSelf_ = true;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;     // for root objects; children take their root's
    bool destroyQueued_ = false;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<GameObject*> all;
    CollectHierarchy(all, includeInactive);
    for (GameObject* go : all)
        if (T* c = go->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<GameObject*> all;
    CollectHierarchy(all, includeInactive);
    std::vector<T*> out;
    for (GameObject* go : all)
        for (T* c : go->GetComponents<T>()) out.push_back(c);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T>
T* Component::AddComponent() const { return gameObject_->AddComponent<T>(); }

}  // namespace vx::engine
