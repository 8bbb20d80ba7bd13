#pragma once
// Private to src/engine/physics: the Bullet side of a body. Nothing outside this folder includes
// it, so the game never sees Bullet headers.

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/Math.h"
#include "engine/physics/Rigidbody.h"

namespace vx::engine {

class Collider;
class Transform;

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) {
    return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
// Bullet's linear and angular factors for a constraint bit set: 0 on a frozen axis.
inline btVector3 FreeLinearAxes(int constraints) {
    return {(constraints & Rigidbody::FreezePositionX) ? btScalar(0) : btScalar(1), (constraints & Rigidbody::FreezePositionY) ? btScalar(0) : btScalar(1),
            (constraints & Rigidbody::FreezePositionZ) ? btScalar(0) : btScalar(1)};
}
inline btVector3 FreeAngularAxes(int constraints) {
    return {(constraints & Rigidbody::FreezeRotationX) ? btScalar(0) : btScalar(1), (constraints & Rigidbody::FreezeRotationY) ? btScalar(0) : btScalar(1),
            (constraints & Rigidbody::FreezeRotationZ) ? btScalar(0) : btScalar(1)};
}
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
                      static_cast<float>(q.z()));
}

// One Bullet object: a Rigidbody with its solid colliders as one compound shape, or one static
// or trigger collider on its own.
struct PhysicsBody {
    enum class Kind { Dynamic, Kinematic, Static, Trigger };
    Kind kind = Kind::Static;
    void* impl = nullptr;             // the PhysicsWorld::Impl that owns it
    Rigidbody* rigidbody = nullptr;   // owner of a Dynamic or Kinematic body
    Rigidbody* attached = nullptr;    // the body its colliders move with (a trigger's too); may be null
    Transform* source = nullptr;      // the transform whose pose the body takes
    std::vector<Collider*> children;  // compound child index -> collider; null once it left
    // Destroyed in reverse order: the Bullet body before the shapes and meshes it points at.
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unique_ptr<btCollisionShape> root;  // the compound, or a mesh shape on its own
    std::unique_ptr<btDefaultMotionState> motion;  // kinematic bodies and triggers: pose in
    std::unique_ptr<btRigidBody> body;
    btVector3 com{0, 0, 0};  // centre of mass in the source's frame, metres
    Vector3 syncedPosition{0};
    Quaternion syncedRotation{1, 0, 0, 0};
    btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0};  // velocities at the start of the step
    // 1 on the axes the body may move along, 0 on those its constraints freeze.
    btVector3 freeLinear{1, 1, 1};
    // Its colliders differ in material, or one of them rolls: contact points take the material
    // of the collider they touch, point by point (ContactMaterial.h).
    bool perColliderMaterial = false;
    // Held at its height and upright by its constraints: its contact patches act at their
    // centre (ContactMaterial.h).
    bool heldUpright = false;
    bool dirty = false;  // rebuilt at the next flush
    std::uint64_t serial = 0;  // unique in its world, never reused: names the body in pair records

    Collider* ColliderAt(int index) const {
        if (children.size() == 1) return children[0];
        if (index >= 0 && static_cast<std::size_t>(index) < children.size()) return children[static_cast<std::size_t>(index)];
        return nullptr;
    }
    // The Bullet pose for a pose of the source transform (Bullet's origin is the centre of mass).
    btTransform PoseFor(const Vector3& p, const Quaternion& q) const {
        return btTransform(ToBt(q), ToBt(p)) * btTransform(btQuaternion::getIdentity(), com);
    }
    bool Moves() const { return kind == Kind::Dynamic || kind == Kind::Kinematic; }
};

}  // namespace vx::engine
