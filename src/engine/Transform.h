#pragma once
// Transform: position, rotation and scale of a GameObject, local to its parent, and the
// hierarchy. Every GameObject has exactly one, created with it.

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace vx::engine {

class Transform : public Component {
    VX_TYPE(Transform, Component)
public:
    Transform* parent() const { return parent_; }
    // Keeps the world pose when `worldPositionStays`, else keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<std::size_t>(i)); }
    // Position among the parent's children (0 first); -1 for a root.
    int GetSiblingIndex() const;
    // Moves this transform to `index` among its parent's children (clamped), the others keeping
    // their order; nothing for a root.
    void SetSiblingIndex(int index);
    // A descendant by slash-separated path of names ("Panel/Play"), or nullptr.
    Transform* Find(std::string_view path) const;
    Transform* root();
    bool IsChildOf(const Transform* other) const;  // true also for itself

    Vector3 localPosition;
    Quaternion localRotation{1, 0, 0, 0};
    Vector3 localScale{1, 1, 1};

    Vector3 position() const;
    void SetPosition(const Vector3& world);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const;
    void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vector3& eulerDegrees);  // about local axes
    void LookAt(const Vector3& worldTarget);

    static void Describe(Describer<Transform>& d);

private:
    friend class GameObject;
    friend class World;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace vx::engine
