/*
 * Implements the object side of the scene tree: activation, hierarchy queries and component
 * ownership. An object counts as active only if its own flag and those of all its ancestors are
 * set, so SetActive compares that combined state before and after a change and notifies components
 * only when it differs. Adding a component has two stages, creation with registration and then
 * activation, and the second waits while the object is inactive.
 */
#include "engine/GameObject.h"

#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace vx::engine {

// Defines StaticType and a static that calls it at program start, so the type is registered even
// if nothing else asks for it.
VX_REGISTER(GameObject)

void GameObject::Describe(Describer<GameObject>& d) {
    d.Field("layer", &GameObject::layer).Range(0, 31);
    d.Field("tag", &GameObject::tag);
    d.Method("SetActive", &GameObject::SetActive);
}

GameObject::GameObject(std::string name) { SetName(std::move(name)); }

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) { return World::Current().CreateGameObject(std::move(name)); }

// The scene is read from the root object, so whatever a child holds in its own scene_ is not
// consulted.
Scene* GameObject::scene() const {
    const Transform* t = transform_;
    while (t->parent()) t = t->parent();
    return t->gameObject().scene_;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::CollectHierarchy(std::vector<GameObject*>& out, bool includeInactive) const {
    // An inactive object hides its whole subtree, including children whose own flag is set.
    // Parents come before their children in out.
    if (!includeInactive && !activeSelf_) return;
    out.push_back(const_cast<GameObject*>(this));
    for (Transform* c : transform_->children()) c->gameObject().CollectHierarchy(out, includeInactive);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    const bool now = activeInHierarchy();
    // Under an inactive parent both states are false: the flag is stored, but no component is
    // notified until the parent becomes active.
    if (was == now) return;
    // Only the objects whose own flag is set change state with this one.
    std::vector<GameObject*> affected;
    CollectHierarchy(affected, false);
    if (!now) {
        // this object's own flag is now false, so collect it by hand
        affected.clear();
        // CollectHierarchy would stop at once on this object's cleared flag, so the flag is raised
        // for the walk and lowered again before any component is notified.
        activeSelf_ = true;
        CollectHierarchy(affected, false);
        activeSelf_ = false;
    }
    World& w = World::Current();
    for (GameObject* go : affected) {
        // Works on a copy of the pointers, because component code that runs during activation may
        // add components and so change components_.
        std::vector<Component*> comps;
        for (auto& c : go->components_) comps.push_back(c.get());
        for (Component* c : comps) {
            if (c->destroyQueued_) continue;
            if (now) w.ActivateComponent(c);
            else w.DeactivateComponent(c);
        }
    }
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    // The first match in order of adding wins, and a component of a derived type also matches.
    for (const auto& c : components_)
        if (!c->destroyQueued_ && c->GetType().IsA(type)) return c.get();
    return nullptr;
}

Component* GameObject::AddComponentUninitialized(const TypeInfo& type, bool addCompanions) {
    if (!type.create || !type.IsA(Component::StaticType())) {
        Debug::LogError("cannot add " + type.name + " to " + GetName() + ": not a concrete component type");
        return nullptr;
    }
    for (const auto& req : type.requires_) {
        if (!addCompanions) break;
        const TypeInfo* rt = TypeRegistry::Find(req);
        // Companions already present are not added twice, and a required name unknown to the
        // registry is skipped. The nested call adds the companion's own requirements first.
        if (rt && !GetComponent(*rt)) AddComponentUninitialized(*rt);
    }
    auto* c = static_cast<Component*>(type.create());
    // The owner is set before registration, so the component already knows its object when the
    // World receives it.
    c->gameObject_ = this;
    components_.emplace_back(c);
    World::Current().RegisterComponent(c);
    return c;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    // Everything from this index on was added by the call below, with companions ahead of the
    // component that needs them.
    const std::size_t before = components_.size();
    Component* added = AddComponentUninitialized(type);
    if (!added) return nullptr;
    // On an inactive object the new components stay unactivated; SetActive picks them up once the
    // object becomes active.
    if (activeInHierarchy()) {
        // Companions first, then the component itself, each Awake + OnEnable.
        std::vector<Component*> fresh;
        for (std::size_t i = before; i < components_.size(); ++i) fresh.push_back(components_[i].get());
        for (Component* c : fresh) World::Current().ActivateComponent(c);
    }
    return added;
}

}  // namespace vx::engine
