#pragma once
// PhysicsWorld: the rigid-body simulation of one World, on Bullet. A WorldSystem: each fixed
// step of the world it
//   1. builds what changed since the last step (colliders and bodies enabled, disabled, their
//      shape, trigger flag, kinematic flag or attachment changed),
//   2. pushes poses in: kinematic bodies follow their transforms, and any body or static
//      collider whose transform was moved by code is placed there,
//   3. runs one Bullet step of exactly dt (no substeps of its own),
//   4. writes the poses of dynamic bodies back to their transforms,
//   5. diffs the touching collider pairs against the last step and calls, on every enabled
//      component of both colliders' objects (and of the objects of their bodies),
//      OnCollisionEnter/Exit for solid pairs and OnTriggerEnter/Exit when a trigger is involved.
//      All Enters of a step come before its Exits, so a body moving from one ground collider to
//      the next never reads zero contacts in between; each list is in a fixed order.
//
// A pair is "touching" while Bullet reports a contact point of the two closer than
// contactOffset. Exactly one Enter per begin and one Exit per end: when a collider is disabled,
// deactivated or destroyed while touching, its pairs end at once, with an Exit delivered
// immediately to the other side only, if that side is still enabled (the leaving collider is
// intact during that call, so the record's pointers are good). When two touching objects are
// destroyed together, the first to go is reported to the second. Bodies never sleep.
// Every Collision record and its pointers are valid only during the callback.
//
// Made on demand: the first collider or Rigidbody enabled in a World creates that World's
// PhysicsWorld and the World owns it (deleted when it ends). A test may construct one itself
// before any collider is enabled; it then owns it and must destroy it before the World.

#include <cstdint>
#include <memory>

#include "engine/Math.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"

namespace vx::engine {

class Collider;
class Rigidbody;

class PhysicsWorld : public WorldSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world's physics, made and adopted by the world on first use.
    static PhysicsWorld& Of(World& world);

    void FixedStep(double dt) override;
    void OnComponentDestroyed(Component& c) override;
    void OnComponentEnabledChanged(Component& c, bool enabled) override;

    Vector3 gravity() const;
    void SetGravity(const Vector3& g);
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void IgnoreCollision(const Collider& a, const Collider& b, bool ignore);
    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                 std::uint32_t layerMask, bool queryTriggers);

    // Metres: points farther apart than this do not count as touching.
    float contactOffset = 0.01f;

    // Counters of the last step, for benchmarks and tests.
    int touchingPairCount() const;
    int bodyCount() const;

    // Builds pending changes now (Rigidbody calls it before it reads or writes its body).
    void Flush();
    // From the component destructors (a world ending without callbacks): drops every trace of
    // the component by its instance id, reading nothing else of it.
    void ForgetCollider(std::uint64_t instanceId);
    void ForgetRigidbody(std::uint64_t instanceId);
    bool HasPendingChanges() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vx::engine
