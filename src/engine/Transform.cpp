/*
 * Stores a pose relative to the parent and derives world values by walking up the parent chain on
 * every call, so nothing is cached and a change need not be passed down to children. SetPosition
 * and SetRotation go the other way and turn a world value into a local one. parent_ and children_
 * mirror each other, so code that changes one side has to change the other.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace vx::engine {

VX_REGISTER(Transform)

void Transform::Describe(Describer<Transform>& d) {
    d.Field("position", &Transform::localPosition);
    d.Field("rotation", &Transform::localRotation);
    d.Field("scale", &Transform::localScale);
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    if (p && p->IsChildOf(this)) return;  // would make a cycle
    // The world pose has to be read before parent_ changes, because position() and rotation() go
    // through it. World scale is not kept: with localScale 1, moving under a parent of scale 2
    // doubles the size.
    const Vector3 wp = position();
    const Quaternion wr = rotation();
    Scene* scene = gameObject().scene();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = p;
    if (p) {
        p->children_.push_back(this);
    } else if (scene) {
        // A new root of the scene its old root belonged to.
        gameObject().scene_ = scene;
        if (std::find(scene->roots_.begin(), scene->roots_.end(), &gameObject()) == scene->roots_.end())
            scene->roots_.push_back(&gameObject());
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
    }
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return -1;
    const auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& c = parent_->children_;
    std::erase(c, this);
    // Clamped against the size after removal, so the last slot equals the number of siblings. With
    // children A, B, C, moving A to 2 leaves B, C and inserts at the end: B, C, A.
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(c.size())));
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), this);
}

// Takes one name per pass: "Body/Wheel" looks for Body among the children, then for Wheel among
// Body's. The first child with a matching name is followed, with no return to try a namesake. An
// empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (!c->gameObject().destroyQueued_ && c->gameObject().GetName() == name) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Vector3 Transform::position() const {
    if (!parent_) return localPosition;
    return parent_->TransformPoint(localPosition);
}

void Transform::SetPosition(const Vector3& world) {
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
    localRotation = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world;
}

Vector3 Transform::localEulerAngles() const { return math::EulerAngles(localRotation); }
void Transform::SetLocalEulerAngles(const Vector3& d) { localRotation = math::Euler(d); }
Vector3 Transform::eulerAngles() const { return math::EulerAngles(rotation()); }
void Transform::SetEulerAngles(const Vector3& d) { SetRotation(math::Euler(d)); }
Vector3 Transform::forward() const { return rotation() * math::Forward; }
Vector3 Transform::right() const { return rotation() * math::Right; }
Vector3 Transform::up() const { return rotation() * math::Up; }

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p = localRotation * (localScale * local) + localPosition;
    return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint, outermost parent first. Without rotation, scale 2 and position 1 take
// local 3 to 7, and here (7 - 1) / 2 gives 3 again. An axis of zero scale cannot be inverted and
// yields 0.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = glm::inverse(localRotation) * (p - localPosition);
    return {localScale.x != 0 ? p.x / localScale.x : 0, localScale.y != 0 ? p.y / localScale.y : 0,
            localScale.z != 0 ? p.z / localScale.z : 0};
}

Vector3 Transform::TransformDirection(const Vector3& local) const { return rotation() * local; }

void Transform::Rotate(const Vector3& e) { localRotation = glm::normalize(localRotation * math::Euler(e)); }

void Transform::LookAt(const Vector3& target) {
    const Vector3 d = target - position();
    if (glm::length(d) < 1e-6f) return;
    const Vector3 f = glm::normalize(d);
    // Yaw runs from +z towards +x, so a target along +x gives 90. Pitch is negated: straight up
    // gives -90. The clamp keeps rounding from pushing asin out of its domain.
    const float yaw = glm::degrees(std::atan2(f.x, f.z));
    const float pitch = -glm::degrees(std::asin(std::clamp(f.y, -1.0f, 1.0f)));
    SetRotation(math::Euler(pitch, yaw, 0));
}

}  // namespace vx::engine
