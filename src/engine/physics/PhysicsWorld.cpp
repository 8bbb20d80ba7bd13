/*
 * Keeps Bullet's bodies in step with the components of one World and turns Bullet's contacts into
 * Enter and Exit callbacks. Components register or detach by instance id; Flush then compares
 * their present fields with stored signatures and rebuilds the bodies that differ. A fixed step
 * runs in a set order: Flush, poses and drag into Bullet, one solver step, poses back to the
 * transforms, contact reports. A raycast also flushes and pushes poses before it queries.
 * Callbacks may change the maps in Impl, so the reporting code works on gathered copies and Ref<>
 * handles.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <map>
#include <set>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ApproachLog.h"
#include "engine/physics/ContactMaterial.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/Rigidbody.h"

namespace vx::engine {

namespace {

using Kind = PhysicsBody::Kind;
using PairKey = std::pair<std::uint64_t, std::uint64_t>;

// Puts the smaller id first, so a pair has one key whichever side Bullet names first: (7, 4) and
// (4, 7) both give {4, 7}.
PairKey KeyOf(std::uint64_t a, std::uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

// A layer outside 0-31 counts as layer 0, which keeps the shifts and array lookups that use the
// result in range.
int LayerOf(const Collider& c) {
    const int l = c.gameObject().layer;
    return (l < 0 || l > 31) ? 0 : l;
}

// Multiplies the local scales up to the root and drops the sign, so a mirrored object gets the
// same size as an unmirrored one.
Vector3 WorldScale(const Transform* t) {
    Vector3 s{1};
    for (; t; t = t->parent()) s *= t->localScale;
    return glm::abs(s);
}

float MaxOf(float a, float b) { return a > b ? a : b; }

// What a collider looked like when its body was built; a difference rebuilds that body.
struct Signature {
    Collider::Shape shape;
    std::size_t vertexCount = 0, indexCount = 0;
    bool trigger = false;
    float friction = 0, bounciness = 0;
    Vector3 rollingAxis{0};
    Vector3 scale{1};
    Vector3 position{0};               // in the body's frame (standalone: zero)
    Quaternion rotation{1, 0, 0, 0};   // in the body's frame
    bool operator==(const Signature&) const = default;
};

// The same idea for a Rigidbody: the fields whose change calls for a new Bullet body. Drag is left
// out because PushPoses reads it afresh at each step.
struct RigidSignature {
    bool kinematic = false;
    float mass = 1;
    int constraints = 0;
    bool useGravity = true;
    bool automaticCenterOfMass = true;
    Vector3 centerOfMass{0};
    Vector3 scale{1};
    bool operator==(const RigidSignature&) const = default;
};

RigidSignature SignatureOf(const Rigidbody& rb) {
    return {rb.isKinematic, rb.mass, rb.constraints, rb.useGravity, rb.automaticCenterOfMass, rb.centerOfMass,
            WorldScale(&rb.transform())};
}

// A body held at its height and upright (its position along gravity and its tilt frozen, as a
// car on its plane) would press on nothing if the solver froze its height too: the held height
// would carry its weight. So that axis stays free in the solver, where the weight loads the
// body's contacts and gives them their friction, and the pose correction after the step
// (PullPoses) holds it instead. Its tilt stays frozen in the solver; since that leaves the share
// of each contact point open, its contact patches act at their centre (ContactMaterial.h).
bool HeldUpright(int constraints, bool useGravity, const btVector3& gravity) {
    if (!useGravity) return false;
    int vertical = -1;  // the world axis gravity pulls along; none when it pulls askew
    for (int i = 0; i < 3; ++i) {
        // Gravity (0, -9.81, 0) leaves vertical = 1. A second non-zero component, as in (1, -9,
        // 0), means a slanted pull and no held axis.
        if (gravity[i] == 0) continue;
        if (vertical >= 0) return false;
        vertical = i;
    }
    // With gravity along Y this asks for FreezePositionY, FreezeRotationX and FreezeRotationZ. The
    // turn about Y may stay free, so the body can still steer.
    if (vertical < 0 || FreeLinearAxes(constraints)[vertical] != 0) return false;
    const btVector3 turn = FreeAngularAxes(constraints);
    for (int i = 0; i < 3; ++i)
        if (i != vertical && turn[i] != 0) return false;
    return true;
}
// Frozen axes get 0, except the gravity axis of a body held upright. With gravity along -Y,
// FreezePositionY alone gives (1, 0, 1); with the X and Z rotations frozen as well it gives (1, 1,
// 1).
btVector3 SolverLinearFactor(int constraints, bool useGravity, const btVector3& gravity) {
    btVector3 f = FreeLinearAxes(constraints);
    if (HeldUpright(constraints, useGravity, gravity))
        for (int i = 0; i < 3; ++i)
            if (gravity[i] != 0) f[i] = 1;
    return f;
}
// Called when a body is built and again when gravity changes, since the gravity axis decides both
// the linear factor and heldUpright, and the two must agree.
void SetSolverFactors(PhysicsBody& b, int constraints, bool useGravity, const btVector3& gravity) {
    b.body->setLinearFactor(SolverLinearFactor(constraints, useGravity, gravity));
    b.body->setAngularFactor(FreeAngularAxes(constraints));
    b.heldUpright = HeldUpright(constraints, useGravity, gravity);
}

float VolumeOf(const Collider::Shape& s, const Vector3& scale) {
    constexpr float pi = 3.14159265f;
    switch (s.kind) {
        case Collider::Shape::Kind::Box: {
            const Vector3 e = glm::abs(s.size * scale);
            return e.x * e.y * e.z;
        }
        case Collider::Shape::Kind::Sphere: {
            const float r = s.radius * MaxOf(scale.x, MaxOf(scale.y, scale.z));
            return 4.0f / 3.0f * pi * r * r * r;
        }
        case Collider::Shape::Kind::Capsule: {
            const float r = s.radius * MaxOf(scale.x, MaxOf(scale.y, scale.z));
            // The straight part between the caps: radius 0.5 and height 2 at scale 1 leave 1. A
            // capsule shorter than its caps leaves 0 and counts as a sphere.
            const float h = MaxOf(0.0f, s.height * scale[s.direction] - 2 * r);
            return pi * r * r * h + 4.0f / 3.0f * pi * r * r * r;
        }
        case Collider::Shape::Kind::Mesh: return 0;
    }
    return 0;
}

// Bullet's convex shapes keep a collision margin; it is kept inside the shape where Bullet
// allows (boxes) so the surface is where the fields say.
std::unique_ptr<btCollisionShape> MakeConvex(const Collider::Shape& s, const Vector3& scale) {
    switch (s.kind) {
        case Collider::Shape::Kind::Box: {
            // btBoxShape takes half extents. The floor of 1 mm keeps a box with a zero edge from
            // becoming a shape without thickness.
            const Vector3 h = glm::max(glm::abs(s.size * scale) * 0.5f, Vector3(1e-3f));
            return std::make_unique<btBoxShape>(ToBt(h));
        }
        case Collider::Shape::Kind::Sphere:
            return std::make_unique<btSphereShape>(MaxOf(1e-3f, std::abs(s.radius) * MaxOf(scale.x, MaxOf(scale.y, scale.z))));
        case Collider::Shape::Kind::Capsule: {
            const int axis = std::clamp(s.direction, 0, 2);
            // The two axes across the capsule set its radius, the axis along it sets just its
            // length. For axis 1 they are 2 and 0.
            const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
            const float r = MaxOf(1e-3f, std::abs(s.radius) * MaxOf(scale[o1], scale[o2]));
            // Bullet measures a capsule between the centres of its caps, so both radii come off
            // the full height: height 2 and radius 0.5 give 1.
            const float cyl = MaxOf(0.0f, std::abs(s.height) * scale[axis] - 2 * r);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
        case Collider::Shape::Kind::Mesh: break;
    }
    return nullptr;
}

btTransform PoseOf(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// An exact comparison is enough because the synced pose is stored as the transform returned it,
// not as Bullet computed it. A difference then means that something other than the step moved the
// object.
bool SamePose(const Vector3& p, const Quaternion& q, const Vector3& sp, const Quaternion& sq) {
    return p == sp && q == sq;
}

}  // namespace

struct PhysicsWorld::Impl {
    struct ColliderState {
        Collider* collider = nullptr;
        Rigidbody* attached = nullptr;
        PhysicsBody* body = nullptr;  // where it lives now; null while it waits for a build
        Signature sig;
    };
    struct RigidState {
        Rigidbody* rb = nullptr;
        std::unique_ptr<PhysicsBody> body;
        RigidSignature sig;
    };
    // One pair that touched in the last step. It is kept across steps, so it holds Ref<> handles
    // and not plain pointers, as either collider may be destroyed in between.
    struct Touch {
        Ref<Collider> a, b;  // a has the lower instance id
        bool trigger = false;
        bool announced = false;  // its Enter went out: only then may an Exit follow
    };
    struct Gathered {
        PairKey key;
        Collider* a = nullptr;  // valid while touching[key] says so: callbacks may destroy them
        Collider* b = nullptr;
        PhysicsBody* bodyA = nullptr;
        PhysicsBody* bodyB = nullptr;
        bool trigger = false;
        std::vector<ContactPoint> points;  // as seen by a
        Vector3 impulseOnA{0};
        Vector3 relativeToA{0};  // b's velocity minus a's at the first point, before the contact
        Vector3 beforeA{0}, beforeB{0};  // each body's own velocity before the contact
    };

    // Only pairs that can ever meet reach the narrow phase: not two static colliders, not two
    // colliders of one body. What can change at any time (layers, ignored pairs) is checked in
    // the near callback instead, since the broad phase does not ask again for a known pair.
    struct BroadFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
            auto* b0 = static_cast<PhysicsBody*>(o0->getUserPointer());
            auto* b1 = static_cast<PhysicsBody*>(o1->getUserPointer());
            if (!b0 || !b1) return true;
            return CanMeet(*b0, *b1);
        }
    };

    // A trigger needs one side that moves with a body; two solid ones need a dynamic side, so
    // kinematic against static is dropped. Two static colliders both have a null attached, which
    // must not pass for a shared body, hence the null test.
    static bool CanMeet(const PhysicsBody& a, const PhysicsBody& b) {
        if (a.attached && a.attached == b.attached) return false;
        if (a.kind == Kind::Trigger || b.kind == Kind::Trigger) return a.attached || b.attached;
        return a.kind == Kind::Dynamic || b.kind == Kind::Dynamic;
    }

    Impl(PhysicsWorld& s, World& w) : self(s), world(w) {
        dynamics.setGravity(btVector3(0, -9.81, 0));
        dynamics.getPairCache()->setOverlapFilterCallback(&filter);
        dispatcher.setNearCallback(&Impl::NearCallback);
        // A contact point whose friction direction was set (a rolling collider's,
        // ContactMaterial.h) keeps it; every other point still follows its sliding velocity.
        dynamics.getSolverInfo().m_solverMode |= SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
        layerCollides.fill(~0u);
    }

    // Takes the bodies out of the dynamics world while it still exists; the members are destroyed
    // after this destructor's body has run.
    ~Impl() {
        for (auto& [id, rs] : rigidbodies) RemoveBody(rs.body);
        for (auto& [id, b] : ownBodies) RemoveBody(b);
    }

    PhysicsWorld& self;
    World& world;
    // Declared in the order they depend on each other: dynamics refers to the four before it, so
    // it has to be made after them and destroyed before them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    BroadFilter filter;

    std::map<std::uint64_t, ColliderState> colliders;  // by instance id: a fixed build order
    std::map<std::uint64_t, RigidState> rigidbodies;
    std::map<std::uint64_t, std::unique_ptr<PhysicsBody>> ownBodies;  // static and trigger colliders
    // Ids of colliders that could not be built and whose error was logged. Flush treats them as
    // placed, so they neither cause a rebuild nor log again until the collider changes.
    std::set<std::uint64_t> warned;
    // Set when a component joins or leaves, cleared by Flush. An edited field does not set it;
    // Flush finds that by comparing signatures.
    bool membershipDirty = true;
    bool flushing = false;
    std::array<std::uint32_t, 32> layerCollides{};
    std::set<PairKey> ignored;
    std::map<PairKey, Touch> touching;
    ApproachLog approaches;  // bodies' velocities as they came into each contact
    std::uint64_t nextSerial = 1;
    int bodyCount = 0;

    // Reads the layers and ignored pairs afresh at each call, so a change works without a rebuild.
    // For layers 3 and 5 it tests bit 5 of row 3. A null collider, one that has left its body, is
    // not allowed.
    bool Allowed(const Collider* a, const Collider* b) const {
        if (!a || !b || a == b) return false;
        if (!((layerCollides[static_cast<std::size_t>(LayerOf(*a))] >> LayerOf(*b)) & 1u)) return false;
        return ignored.empty() || !ignored.contains(KeyOf(a->GetInstanceID(), b->GetInstanceID()));
    }

    // Bullet calls this during the step for overlapping pairs of bodies. It counts the allowed
    // collider pairs of the two, then skips the narrow phase (none), runs it plain (all) or runs
    // it and edits the points (some, or a special material). Bullet takes a plain function
    // pointer, so the Impl comes from the body.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto* b0 = static_cast<PhysicsBody*>(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getUserPointer());
        auto* b1 = static_cast<PhysicsBody*>(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getUserPointer());
        if (!b0 || !b1) return;
        const Impl* impl = static_cast<const Impl*>(b0->impl);
        int total = 0, allowed = 0;
        for (Collider* c0 : b0->children)
            for (Collider* c1 : b1->children) {
                if (!c0 || !c1) continue;
                ++total;
                allowed += impl->Allowed(c0, c1) ? 1 : 0;
            }
        if (allowed == 0) {
            // Switched off: forget what the pair knew, so the solver sees no stale points.
            if (pair.m_algorithm) {
                btManifoldArray manifolds;
                pair.m_algorithm->getAllContactManifolds(manifolds);
                for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
            }
            return;
        }
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
        const bool material = b0->perColliderMaterial || b1->perColliderMaterial || b0->heldUpright || b1->heldUpright;
        if ((allowed == total && !material) || !pair.m_algorithm) return;
        btManifoldArray manifolds;
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) {
            btPersistentManifold* m = manifolds[i];
            if (allowed != total) {
                // Some collider pairs of two compounds are switched off: drop their points before the solver.
                auto* m0 = static_cast<const PhysicsBody*>(m->getBody0()->getUserPointer());
                auto* m1 = static_cast<const PhysicsBody*>(m->getBody1()->getUserPointer());
                // Runs backwards because removeContactPoint moves the last point into the freed
                // slot; going forwards would skip that one.
                for (int j = m->getNumContacts() - 1; j >= 0; --j) {
                    const btManifoldPoint& pt = m->getContactPoint(j);
                    if (!impl->Allowed(m0->ColliderAt(pt.m_index0), m1->ColliderAt(pt.m_index1))) m->removeContactPoint(j);
                }
            }
            // Comes after the removal above: the patch centre is an average, and dropped points
            // must not count in it.
            if (material) PrepareContactPoints(*m, impl->dynamics.getGravity());
        }
    }

    // ---- registration ------------------------------------------------------------------

    void RegisterCollider(Collider& c) {
        // A second registration of the same id changes nothing. No body is made here; the next
        // Flush sees a collider without one and builds it.
        auto [it, fresh] = colliders.try_emplace(c.GetInstanceID());
        if (!fresh) return;
        it->second.collider = &c;
        c.physics_ = &self;
        membershipDirty = true;
    }

    void RegisterRigidbody(Rigidbody& rb) {
        auto [it, fresh] = rigidbodies.try_emplace(rb.GetInstanceID());
        if (!fresh) return;
        it->second.rb = &rb;
        rb.physics_ = &self;
        membershipDirty = true;
    }

    // Clears the colliders' pointers and takes the body out of Bullet before freeing it, since the
    // dynamics world keeps a plain pointer. Resetting Rigidbody::body_ is left to the caller.
    void RemoveBody(std::unique_ptr<PhysicsBody>& b) {
        if (!b) return;
        for (auto& [id, st] : colliders)
            if (st.body == b.get()) st.body = nullptr;
        if (b->body) dynamics.removeRigidBody(b->body.get());
        --bodyCount;
        b.reset();
    }

    // Takes a collider out of its body at once. `intact`: the component can still be read.
    void DetachCollider(std::uint64_t id, bool intact) {
        auto it = colliders.find(id);
        if (it == colliders.end()) return;
        ColliderState st = it->second;
        colliders.erase(it);
        if (intact) st.collider->physics_ = nullptr;
        if (st.body) {
            // The slot becomes null and is not erased: compound child indices must keep matching
            // children until the body is rebuilt, and users of ColliderAt skip a null.
            for (Collider*& child : st.body->children)
                if (child == st.collider) child = nullptr;
            st.body->dirty = true;
        }
        if (auto own = ownBodies.find(id); own != ownBodies.end()) {
            RemoveBody(own->second);
            ownBodies.erase(own);
        }
        membershipDirty = true;
    }

    // Its solid colliders are left with no body and no attachment, so the next Flush finds them a
    // new home: a body further up the hierarchy or a static one of their own.
    void DetachRigidbody(std::uint64_t id, bool intact) {
        auto it = rigidbodies.find(id);
        if (it == rigidbodies.end()) return;
        Rigidbody* rb = it->second.rb;
        if (intact) {
            rb->physics_ = nullptr;
            rb->body_ = nullptr;
        }
        PhysicsBody* body = it->second.body.get();
        for (auto& [cid, st] : colliders) {
            if (st.body == body) st.body = nullptr;
            if (st.attached == rb) st.attached = nullptr;
        }
        // Trigger colliders that moved with it are rebuilt as static ones.
        for (auto& [cid, b] : ownBodies)
            if (b && b->attached == rb) b->attached = nullptr, b->dirty = true;
        RemoveBody(it->second.body);
        rigidbodies.erase(it);
        membershipDirty = true;
    }

    // Ends every touching pair of a collider that leaves, telling the side that stays.
    void EndPairsOf(const Collider& leaving) {
        const std::uint64_t id = leaving.GetInstanceID();
        // The pairs are moved out of the map first, since the callbacks below may disable more
        // colliders and so change touching during the walk.
        std::vector<Touch> ended;
        for (auto it = touching.begin(); it != touching.end();) {
            if (it->first.first == id || it->first.second == id) {
                ended.push_back(it->second);
                it = touching.erase(it);
            } else {
                ++it;
            }
        }
        for (const Touch& t : ended) {
            if (!t.announced) continue;
            Collider* a = t.a.Get();
            Collider* b = t.b.Get();
            if (!a || !b) continue;
            const bool aLeaves = a == &leaving;
            DeliverExit(aLeaves ? *b : *a, aLeaves ? *a : *b, t.trigger);
        }
    }

    void ForgetIgnores(std::uint64_t id) {
        std::erase_if(ignored, [id](const PairKey& k) { return k.first == id || k.second == id; });
    }

    // ---- building ----------------------------------------------------------------------

    Rigidbody* FindAttached(const Collider& c) const {
        // The same climb as Collider::attachedRigidbody, but it asks for registration here instead
        // of enabledCalled_, so the result has a RigidState to build into.
        for (const Transform* t = &c.transform(); t; t = t->parent())
            for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
                if (rigidbodies.contains(rb->GetInstanceID())) return rb;
        return nullptr;
    }

    Signature SignatureOf(const Collider& c, const Rigidbody* rb) const {
        Signature s;
        s.shape = c.GetShape();
        if (s.shape.vertices) s.vertexCount = s.shape.vertices->size();
        if (s.shape.triangles) s.indexCount = s.shape.triangles->size();
        s.trigger = c.isTrigger;
        s.friction = c.friction;
        s.bounciness = c.bounciness;
        s.rollingAxis = c.rollingAxis;
        // Standalone: the world pose goes to the Bullet body, so the signature keeps the zero pose
        // and a move alone does not cause a rebuild.
        if (!rb) {
            s.scale = WorldScale(&c.transform());
            return s;
        }
        // The collider's pose relative to its body, from the local values up the hierarchy:
        // exact, so an unchanged hierarchy gives an equal signature every step.
        Vector3 p{0}, sc{1};
        Quaternion q{1, 0, 0, 0};
        const Transform* top = &rb->transform();
        // The body's own transform is left out, being the frame itself. A child at localPosition
        // (1, 0, 0) under a body of scale 2 starts with p = (1, 0, 0) and ends at (2, 0, 0) after
        // the bodyScale step.
        for (const Transform* t = &c.transform(); t && t != top; t = t->parent()) {
            p = t->localPosition + t->localRotation * (t->localScale * p);
            q = t->localRotation * q;
            sc *= t->localScale;
        }
        const Vector3 bodyScale = WorldScale(top);
        s.position = p * bodyScale;
        s.rotation = q;
        s.scale = glm::abs(sc * bodyScale);
        return s;
    }

    // First collects what is dirty, then builds, so a body with five changed colliders is rebuilt
    // once and ownBodies does not change while it is walked.
    void Flush() {
        if (flushing) return;
        flushing = true;
        std::set<std::uint64_t> dirtyRigid, dirtyOwn;
        for (auto& [id, rs] : rigidbodies) {
            const RigidSignature sig = vx::engine::SignatureOf(*rs.rb);
            if (!rs.body || rs.body->dirty || !(sig == rs.sig)) dirtyRigid.insert(id);
        }
        for (auto& [id, b] : ownBodies)
            if (b && b->dirty) dirtyOwn.insert(id);
        for (auto& [id, st] : colliders) {
            Rigidbody* rb = FindAttached(*st.collider);
            const Signature sig = SignatureOf(*st.collider, rb);
            // A warned collider counts as placed although it has no body; without that it would be
            // retried on every Flush.
            const bool placed = st.body || warned.contains(id);
            if (placed && rb == st.attached && sig == st.sig) continue;
            // Out of its old home, into its new one.
            const auto colliderId = id;  // clang 14 cannot capture a structured binding
            // A trigger has a body of its own even when it moves with a Rigidbody. Called for the
            // old place, which must lose the shape, and for the new one.
            auto home = [&](Rigidbody* r, bool trigger) {
                if (r && !trigger) dirtyRigid.insert(r->GetInstanceID());
                else dirtyOwn.insert(colliderId);
            };
            home(st.attached, st.sig.trigger);
            st.attached = rb;
            st.sig = sig;
            warned.erase(id);
            home(rb, sig.trigger);
        }
        membershipDirty = false;
        for (std::uint64_t id : dirtyRigid)
            if (auto it = rigidbodies.find(id); it != rigidbodies.end()) BuildRigid(it->second);
        for (std::uint64_t id : dirtyOwn) BuildOwn(id);
        flushing = false;
    }

    // Adds one child shape; false (with one logged error) when the collider cannot be built.
    bool AddShape(PhysicsBody& b, btCompoundShape* compound, Collider& c, const Signature& sig,
                  const btTransform& local, std::uint64_t id) {
        if (sig.shape.kind == Collider::Shape::Kind::Mesh) {
            if (!warned.contains(id)) {
                Debug::LogError("MeshCollider on '" + c.GetName() + "' moves with a Rigidbody: a mesh collider is static only; it is left out");
                warned.insert(id);
            }
            return false;
        }
        auto shape = MakeConvex(sig.shape, sig.scale);
        // Shape and collider are added together so that child i of the compound is children[i],
        // and ColliderAt can name the collider a contact belongs to. The compound does not own its
        // child shapes, hence b.shapes.
        compound->addChildShape(local, shape.get());
        b.shapes.push_back(std::move(shape));
        b.children.push_back(&c);
        return true;
    }

    // Replaces a Rigidbody's Bullet body with one made from the present fields and the solid
    // colliders attached to it. The old velocity is saved first, so an edit such as a new mass
    // doesn't stop a moving body.
    void BuildRigid(RigidState& rs) {
        Rigidbody& rb = *rs.rb;
        btVector3 lin(0, 0, 0), ang(0, 0, 0);
        bool hadBody = false;
        if (rs.body && rs.body->body) {
            lin = rs.body->body->getLinearVelocity();
            ang = rs.body->body->getAngularVelocity();
            hadBody = true;
        }
        RemoveBody(rs.body);
        rb.body_ = nullptr;
        rs.sig = vx::engine::SignatureOf(rb);

        auto b = std::make_unique<PhysicsBody>();
        b->impl = this;
        b->serial = nextSerial++;
        b->kind = rb.isKinematic ? Kind::Kinematic : Kind::Dynamic;
        b->rigidbody = &rb;
        b->attached = &rb;
        b->source = &rb.transform();
        auto compound = std::make_unique<btCompoundShape>();

        struct Part {
            ColliderState* st;
            btTransform local;
            float volume;
            Vector3 center;
        };
        std::vector<Part> parts;
        for (auto& [id, st] : colliders) {
            if (st.attached != &rb || st.sig.trigger) continue;
            st.body = nullptr;
            const Vector3 center = st.sig.position + st.sig.rotation * (st.sig.shape.center * st.sig.scale);
            parts.push_back({&st, PoseOf(center, st.sig.rotation), VolumeOf(st.sig.shape, st.sig.scale), center});
        }
        Vector3 com{0};
        if (!rb.automaticCenterOfMass) {
            com = rb.centerOfMass * rs.sig.scale;
        } else {
            // Average of the centres weighted by volume: volume 1 at x = 0 and volume 3 at x = 2
            // give x = 1.5. With no volume at all the body's origin is taken.
            float total = 0;
            for (const Part& p : parts) {
                com += p.center * p.volume;
                total += p.volume;
            }
            com = total > 0 ? com / total : Vector3(0);
        }
        b->com = ToBt(com);
        for (Part& p : parts) {
            btTransform local = p.local;
            // Bullet turns a body about its origin, so the children shift until the centre of mass
            // lies there; PullPoses takes the shift off again.
            local.setOrigin(local.getOrigin() - b->com);
            const std::uint64_t id = p.st->collider->GetInstanceID();
            if (AddShape(*b, compound.get(), *p.st->collider, p.st->sig, local, id)) p.st->body = b.get();
        }

        // Bullet reads mass 0 as a static body, so a Dynamic one gets at least a tiny mass.
        const float mass = rb.mass > 1e-6f ? rb.mass : 1e-6f;
        // A body without shapes still needs some inertia: Bullet takes zero to mean that it can't
        // turn.
        btVector3 inertia(0, 0, 0);
        if (compound->getNumChildShapes() > 0) compound->calculateLocalInertia(mass, inertia);
        else inertia = btVector3(0.1, 0.1, 0.1) * mass;
        const Vector3 pos = rb.transform().position();
        const Quaternion rot = rb.transform().rotation();
        const btTransform pose = PoseOf(pos, rot) * btTransform(btQuaternion::getIdentity(), b->com);

        btRigidBody::btRigidBodyConstructionInfo info(b->kind == Kind::Kinematic ? 0 : mass, nullptr, compound.get(),
                                                      b->kind == Kind::Kinematic ? btVector3(0, 0, 0) : inertia);
        info.m_startWorldTransform = pose;
        info.m_linearDamping = 0;  // drag is applied by the step, per the field's definition
        info.m_angularDamping = 0;
        if (!b->children.empty()) {
            info.m_friction = b->children.front()->friction;
            info.m_restitution = b->children.front()->bounciness;
        }
        b->perColliderMaterial = NeedsPointMaterial(b->children);
        // Bullet reads a kinematic body's new pose from its motion state in the step. A dynamic
        // body needs none, as PullPoses reads its world transform directly.
        if (b->kind == Kind::Kinematic) b->motion = std::make_unique<btDefaultMotionState>(pose);
        info.m_motionState = b->motion.get();
        b->root = std::move(compound);
        b->body = std::make_unique<btRigidBody>(info);
        btRigidBody& body = *b->body;
        body.setUserPointer(b.get());
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        // Bullet would otherwise put a resting body to sleep, and a sleeping kinematic body no
        // longer reads its motion state.
        body.setActivationState(DISABLE_DEACTIVATION);
        if (b->kind == Kind::Kinematic) {
            // Mass 0 made Bullet flag it static; the kinematic flag takes that one's place. This
            // has to happen before addRigidBody, which sorts bodies by their flags.
            body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
        } else {
            b->freeLinear = FreeLinearAxes(rb.constraints);
            SetSolverFactors(*b, rb.constraints, rb.useGravity, dynamics.getGravity());
            // The gyroscopic term bypasses the angular factor; frozen rotation must stay frozen.
            if (rb.constraints & Rigidbody::FreezeRotation) body.setFlags(body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
            if (!rb.useGravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            // Fast cars must not tunnel through thin walls within one step.
            btVector3 lo, hi;
            b->root->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 half = (hi - lo) * 0.5;
            // Half extents (1, 0.5, 2) give r = 0.5: above 0.25 m of travel in a step Bullet
            // sweeps a sphere of radius 0.2 along the path. The floor of 0.05 covers a body
            // without shapes.
            const btScalar r = std::max<btScalar>(0.05, std::min({half.x(), half.y(), half.z()}));
            body.setCcdMotionThreshold(r * 0.5);
            body.setCcdSweptSphereRadius(r * 0.4);
        }
        dynamics.addRigidBody(&body);
        if (!rb.useGravity) body.setGravity(btVector3(0, 0, 0));
        if (b->kind == Kind::Dynamic) {
            if (!hadBody) {
                lin = ToBt(rb.pendingVelocity());
                ang = ToBt(rb.pendingAngularVelocity());
            }
            // Frozen axes drop out here too, as the old velocity may date from before the
            // constraint was set.
            body.setLinearVelocity(lin * b->freeLinear);
            body.setAngularVelocity(ang * FreeAngularAxes(rb.constraints));
        }
        b->syncedPosition = pos;
        b->syncedRotation = rot;
        ++bodyCount;
        rs.body = std::move(b);
        rb.body_ = rs.body.get();
    }

    // Flush also calls this for a collider that has moved into a Rigidbody; the work then ends
    // once the old separate body is gone.
    void BuildOwn(std::uint64_t id) {
        if (auto it = ownBodies.find(id); it != ownBodies.end()) {
            RemoveBody(it->second);
            ownBodies.erase(it);
        }
        auto cit = colliders.find(id);
        if (cit == colliders.end()) return;
        ColliderState& st = cit->second;
        // Must return before st.body is cleared: BuildRigid ran earlier in the same Flush and may
        // have just pointed it at the compound.
        if (st.attached && !st.sig.trigger) return;  // lives in its body
        st.body = nullptr;
        Collider& c = *st.collider;

        auto b = std::make_unique<PhysicsBody>();
        b->impl = this;
        b->serial = nextSerial++;
        b->kind = st.sig.trigger ? Kind::Trigger : Kind::Static;
        b->attached = st.sig.trigger ? st.attached : nullptr;
        b->source = &c.transform();
        const Signature& sig = st.sig;
        if (sig.shape.kind == Collider::Shape::Kind::Mesh) {
            const std::string problem = static_cast<const MeshCollider&>(c).Validate();
            if (!problem.empty()) {
                if (!warned.contains(id)) Debug::LogError("MeshCollider on '" + c.GetName() + "': " + problem);
                warned.insert(id);
                // Leaves st.body null with the id in warned, which Flush reads as settled until
                // the signature changes.
                return;
            }
            auto mesh = std::make_unique<btTriangleMesh>();
            const auto& v = *sig.shape.vertices;
            const auto& t = *sig.shape.triangles;
            // The scale goes into the vertices themselves, because the body's pose carries none.
            for (std::size_t i = 0; i + 2 < t.size(); i += 3)
                mesh->addTriangle(ToBt(v[static_cast<std::size_t>(t[i])] * sig.scale),
                                  ToBt(v[static_cast<std::size_t>(t[i + 1])] * sig.scale),
                                  ToBt(v[static_cast<std::size_t>(t[i + 2])] * sig.scale));
            b->root = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
            b->meshes.push_back(std::move(mesh));
            b->children.push_back(&c);
        } else {
            auto compound = std::make_unique<btCompoundShape>();
            AddShape(*b, compound.get(), c, sig, PoseOf(sig.shape.center * sig.scale, Quaternion(1, 0, 0, 0)), id);
            b->root = std::move(compound);
        }
        const Vector3 pos = c.transform().position();
        const Quaternion rot = c.transform().rotation();
        const btTransform pose = PoseOf(pos, rot);
        if (b->kind == Kind::Trigger && b->attached) b->motion = std::make_unique<btDefaultMotionState>(pose);
        btRigidBody::btRigidBodyConstructionInfo info(0, b->motion.get(), b->root.get());
        info.m_startWorldTransform = pose;
        info.m_friction = c.friction;
        info.m_restitution = c.bounciness;
        b->perColliderMaterial = NeedsPointMaterial(b->children);
        b->body = std::make_unique<btRigidBody>(info);
        btRigidBody& body = *b->body;
        body.setUserPointer(b.get());
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        int flags = body.getCollisionFlags();
        // Contacts are still found for a trigger, and ReportContacts reads them, but the solver
        // does not push. Sleep is switched off because Bullet skips a pair in which neither object
        // is active.
        if (b->kind == Kind::Trigger) {
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            if (b->attached) flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
            body.setActivationState(DISABLE_DEACTIVATION);
        }
        body.setCollisionFlags(flags);
        dynamics.addRigidBody(&body);
        b->syncedPosition = pos;
        b->syncedRotation = rot;
        ++bodyCount;
        st.body = b.get();
        ownBodies[id] = std::move(b);
    }

    // ---- stepping ----------------------------------------------------------------------

    static btTransform BodyPose(const PhysicsBody& b, const Vector3& p, const Quaternion& q) {
        return PoseOf(p, q) * btTransform(btQuaternion::getIdentity(), b.com);
    }

    // Poses in: kinematic bodies and triggers that follow a body take their transform every
    // step (Bullet derives their velocity from the move); anything else moved by code is placed.
    void PushPoses(bool forStep, double dt) {
        auto push = [&](PhysicsBody& b) {
            if (!b.body) return;
            const Vector3 p = b.source->position();
            const Quaternion q = b.source->rotation();
            btRigidBody& body = *b.body;
            // These are the bodies Bullet treats as kinematic. The new pose goes to the motion
            // state, and the interpolation pose is left alone, even in a query: Bullet takes the
            // velocity from the distance between the two.
            if (b.motion) {
                b.motion->setWorldTransform(BodyPose(b, p, q));
                if (!forStep && !SamePose(p, q, b.syncedPosition, b.syncedRotation)) {
                    // Between steps (a query): place it without waiting for the kinematic update.
                    body.setWorldTransform(BodyPose(b, p, q));
                }
                b.syncedPosition = p;
                b.syncedRotation = q;
            } else if (!SamePose(p, q, b.syncedPosition, b.syncedRotation)) {
                // Code has moved the object since the last sync. Both Bullet poses are set, so the
                // jump is a teleport and the velocity stays as it was.
                const btTransform pose = BodyPose(b, p, q);
                body.setWorldTransform(pose);
                body.setInterpolationWorldTransform(pose);
                b.syncedPosition = p;
                b.syncedRotation = q;
                if (b.kind == Kind::Static) dynamics.updateSingleAabb(&body);
            }
            if (forStep && b.kind == Kind::Dynamic) {
                const Rigidbody& rb = *b.rigidbody;
                btVector3 v = body.getLinearVelocity(), w = body.getAngularVelocity();
                // Dividing by 1 + drag * dt slows the body without turning it round, however large
                // the drag: 0.5 over 0.02 s keeps 1 / 1.01, about 99% of the speed.
                if (rb.drag > 0) v *= 1.0 / (1.0 + rb.drag * dt);
                if (rb.angularDrag > 0) w *= 1.0 / (1.0 + rb.angularDrag * dt);
                body.setLinearVelocity(v);
                body.setAngularVelocity(w);
                b.preLinear = v;
                b.preAngular = w;
            }
        };
        for (auto& [id, rs] : rigidbodies)
            if (rs.body) push(*rs.body);
        for (auto& [id, b] : ownBodies)
            if (b) push(*b);
    }

    // Poses out after the step, for dynamic bodies alone; kinematic ones are led by their
    // transforms.
    void PullPoses() {
        for (auto& [id, rs] : rigidbodies) {
            PhysicsBody* b = rs.body.get();
            if (!b || b->kind != Kind::Dynamic) continue;
            btRigidBody& body = *b->body;
            const int c = rs.rb->constraints;
            btTransform t = body.getWorldTransform();
            Quaternion q = FromBt(t.getRotation());
            // Undoes BodyPose: Bullet's origin is the centre of mass, so its turned offset comes
            // off to reach the object's origin.
            Vector3 p = FromBt(t.getOrigin() - t.getBasis() * b->com);
            // Frozen axes hold exactly, whatever the solver or rounding did with them.
            if (c & Rigidbody::FreezePosition) {
                if (c & Rigidbody::FreezePositionX) p.x = b->syncedPosition.x;
                if (c & Rigidbody::FreezePositionY) p.y = b->syncedPosition.y;
                if (c & Rigidbody::FreezePositionZ) p.z = b->syncedPosition.z;
            }
            // Needs all three rotation bits; with one or two frozen the solver's rotation stands.
            if ((c & Rigidbody::FreezeRotation) == Rigidbody::FreezeRotation) q = b->syncedRotation;
            if (c) {
                // Velocity on frozen axes goes as well. A body held upright may have some along
                // gravity, which would otherwise build up from step to step.
                body.setLinearVelocity(body.getLinearVelocity() * FreeLinearAxes(c));
                body.setAngularVelocity(body.getAngularVelocity() * FreeAngularAxes(c));
                const btTransform fixed = BodyPose(*b, p, q);
                body.setWorldTransform(fixed);
                body.setInterpolationWorldTransform(fixed);
            }
            b->source->SetPosition(p);
            b->source->SetRotation(q);
            // Read back from the transform and not copied from p and q: under a parent the value
            // may come back with different last digits, and SamePose would take that for a move.
            b->syncedPosition = b->source->position();
            b->syncedRotation = b->source->rotation();
        }
    }

    // Velocity of the body at a world point: the centre's velocity plus spin times arm. A spin of
    // (0, 2, 0) rad/s at an arm of (1, 0, 0) m adds (0, 0, -2) m/s. A trigger answers for the body
    // it follows.
    static btVector3 VelocityAt(const PhysicsBody* b, const btVector3& point) {
        if (!b || !b->body || b->kind == Kind::Static) return {0, 0, 0};
        if (b->kind == Kind::Trigger) {
            if (!b->attached || !b->attached->body_ || !b->attached->body_->body) return {0, 0, 0};
            return VelocityAt(b->attached->body_, point);
        }
        const btRigidBody& body = *b->body;
        return body.getLinearVelocity() + body.getAngularVelocity().cross(point - body.getCenterOfMassPosition());
    }

    // Sorts this step's contact points by collider pair, compares the pairs with the last step's
    // and sends Enter for new ones and Exit for lost ones. Gathering ends and touching is replaced
    // before the first callback, as callbacks may destroy colliders.
    void ReportContacts() {
        approaches.Track(dispatcher);
        std::map<PairKey, Gathered> now;
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            auto* b0 = static_cast<PhysicsBody*>(m->getBody0()->getUserPointer());
            auto* b1 = static_cast<PhysicsBody*>(m->getBody1()->getUserPointer());
            if (!b0 || !b1) continue;
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                // Bullet also keeps points for surfaces that are close but apart; beyond
                // contactOffset they don't count as touching.
                if (pt.getDistance() > contactOffset()) continue;
                Collider* c0 = b0->ColliderAt(pt.m_index0);
                Collider* c1 = b1->ColliderAt(pt.m_index1);
                if (!Allowed(c0, c1)) continue;
                const PairKey key = KeyOf(c0->GetInstanceID(), c1->GetInstanceID());
                // Creates the entry after the tests above, so a pair in now has at least one point
                // and points.front() below exists.
                Gathered& g = now[key];
                const bool zeroIsA = c0->GetInstanceID() == key.first;
                // First point of the pair: a is the collider with the lower id, whatever order
                // Bullet holds the bodies in. If c0 has id 7 and c1 id 4, a is c1 and the normal
                // below is flipped.
                if (!g.a) {
                    g.key = key;
                    g.a = zeroIsA ? c0 : c1;
                    g.b = zeroIsA ? c1 : c0;
                    g.bodyA = zeroIsA ? b0 : b1;
                    g.bodyB = zeroIsA ? b1 : b0;
                    g.trigger = b0->kind == Kind::Trigger || b1->kind == Kind::Trigger;
                }
                // Bullet's normal points from body 1 towards body 0.
                const Vector3 n0 = glm::normalize(FromBt(pt.m_normalWorldOnB));
                const Vector3 toA = zeroIsA ? n0 : -n0;
                ContactPoint cp;
                cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5);
                cp.normal = toA;
                cp.separation = static_cast<float>(pt.getDistance());
                cp.thisCollider = g.a;
                cp.otherCollider = g.b;
                g.points.push_back(cp);
                g.impulseOnA += toA * static_cast<float>(pt.getAppliedImpulse());
            }
        }

        // Velocities are read now: a callback may rebuild bodies before a later record goes out.
        for (auto& [key, g] : now) {
            const btVector3 at = ToBt(g.points.front().point);
            btVector3 ownA, ownB;
            const btVector3 va = approaches.VelocityAt(g.bodyA, g.bodyB, at, &ownA);
            const btVector3 vb = approaches.VelocityAt(g.bodyB, g.bodyA, at, &ownB);
            g.relativeToA = FromBt(vb - va);
            g.beforeA = FromBt(ownA);
            g.beforeB = FromBt(ownB);
        }
        std::vector<const Gathered*> enters;
        std::vector<Touch> exits;
        for (auto& [key, g] : now) {
            auto it = touching.find(key);
            if (it != touching.end() && it->second.trigger == g.trigger) continue;
            if (it != touching.end()) exits.push_back(it->second);  // solid <-> trigger: a new kind of pair
            enters.push_back(&g);
        }
        for (auto& [key, t] : touching)
            if (!now.contains(key)) exits.push_back(t);
        std::map<PairKey, Touch> next;
        for (auto& [key, g] : now) {
            auto it = touching.find(key);
            // Carries announced over for an unbroken pair; a new or changed one starts
            // unannounced, and the loop below sets it when its Enter goes out.
            const bool continues = it != touching.end() && it->second.trigger == g.trigger && it->second.announced;
            next[key] = Touch{Ref<Collider>(g.a), Ref<Collider>(g.b), g.trigger, continues};
        }
        // Must be in place before a callback runs: StillTouching and EndPairsOf work on touching
        // and have to see this step's pairs.
        touching = std::move(next);

        for (const Gathered* g : enters) {
            // A callback before this one may have ended the pair (disabled a collider).
            auto it = touching.find(g->key);
            if (it == touching.end() || !it->second.a || !it->second.b) continue;
            // Set before the delivery, so if a callback ends the pair halfway, EndPairsOf still
            // sends the matching Exit.
            it->second.announced = true;
            DeliverEnter(*g);
        }
        for (const Touch& t : exits) {
            if (!t.announced) continue;
            Collider* a = t.a.Get();
            Collider* b = t.b.Get();
            if (!a || !b) continue;
            DeliverExit(*a, *b, t.trigger);
            if (t.a && t.b) DeliverExit(*b, *a, t.trigger);
        }
    }

    float contactOffset() const { return self.contactOffset; }

    // The objects that hear about a collider's contacts: its own, and its body's if different.
    static std::vector<GameObject*> Receivers(const Collider& c) {
        std::vector<GameObject*> out{&c.gameObject()};
        if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->gameObject() != &c.gameObject())
            out.push_back(&rb->gameObject());
        return out;
    }

    template <class F>
    static void ForEachReceiver(const Collider& c, F&& f) {
        // Handles to the components are taken first: a callback may add or destroy components,
        // which would upset a walk over Components() itself. Each one is then checked just before
        // its own call.
        std::vector<Ref<Component>> comps;
        for (GameObject* go : Receivers(c))
            for (const auto& comp : go->Components()) comps.emplace_back(comp.get());
        for (auto& r : comps) {
            Component* comp = r.Get();
            if (comp && comp->enabledCalled_ && !comp->destroyQueued_) f(*comp);
        }
    }

    static Collision MakeCollision(const Collider& self, Collider& other) {
        Collision col;
        col.collider = &other;
        col.rigidbody = other.attachedRigidbody();
        col.gameObject = col.rigidbody ? &col.rigidbody->gameObject() : &other.gameObject();
        col.transform = &col.gameObject->transform();
        (void)self;
        return col;
    }

    // Tells a's side first, then b's. For a solid pair both records are filled in before the first
    // callback, so nothing it does changes what b is told.
    void DeliverEnter(const Gathered& g) {
        Collider& a = *g.a;
        Collider& b = *g.b;
        if (g.trigger) {
            Ref<Collider> ra(&a), rb(&b);
            ForEachReceiver(a, [&](Component& comp) { if (rb) comp.OnTriggerEnter(*rb.Get()); });
            if (!StillTouching(g)) return;  // a's callback ended the pair: b hears nothing of it
            ForEachReceiver(b, [&](Component& comp) { if (ra) comp.OnTriggerEnter(*ra.Get()); });
            return;
        }
        const Vector3 rel = g.relativeToA;
        Collision forA = MakeCollision(a, b);
        forA.relativeVelocity = rel;
        forA.velocityBefore = g.beforeA;
        forA.contacts = g.points;
        forA.impulse = g.impulseOnA;
        Collision forB = MakeCollision(b, a);
        forB.relativeVelocity = -rel;
        forB.velocityBefore = g.beforeB;
        forB.impulse = -g.impulseOnA;
        forB.contacts = g.points;
        for (ContactPoint& cp : forB.contacts) {
            cp.normal = -cp.normal;
            std::swap(cp.thisCollider, cp.otherCollider);
        }
        Ref<Collider> ra(&a), rb(&b);
        ForEachReceiver(a, [&](Component& comp) { if (ra && rb) comp.OnCollisionEnter(forA); });
        if (!StillTouching(g)) return;
        ForEachReceiver(b, [&](Component& comp) { if (ra && rb) comp.OnCollisionEnter(forB); });
    }

    // False once EndPairsOf has removed the pair or a collider has been destroyed, as happens when
    // a callback disables one.
    bool StillTouching(const Gathered& g) const {
        auto it = touching.find(g.key);
        return it != touching.end() && it->second.a && it->second.b;
    }

    // Tells `receiver`'s side that its pair with `other` ended.
    void DeliverExit(Collider& receiver, Collider& other, bool trigger) {
        Ref<Collider> rr(&receiver), ro(&other);
        if (trigger) {
            ForEachReceiver(receiver, [&](Component& comp) { if (ro) comp.OnTriggerExit(*ro.Get()); });
            return;
        }
        Collision col = MakeCollision(receiver, other);
        const PhysicsBody* br = BodyOf(receiver);
        const PhysicsBody* bo = BodyOf(other);
        // The receiver's origin stands in for the contact point, as an Exit has none left.
        const btVector3 at = ToBt(receiver.transform().position());
        col.relativeVelocity = FromBt(VelocityAt(bo, at) - VelocityAt(br, at));
        ForEachReceiver(receiver, [&](Component& comp) { if (rr && ro) comp.OnCollisionExit(col); });
    }

    const PhysicsBody* BodyOf(const Collider& c) const {
        auto it = colliders.find(c.GetInstanceID());
        return it == colliders.end() ? nullptr : it->second.body;
    }
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(*this, world)) {
    assert(!world.GetSystem<PhysicsWorld>() && "a World has one PhysicsWorld");
    world.AddSystem(this);
    // Whatever is enabled already joins (a test may make the physics after its objects).
    for (Rigidbody* rb : world.FindObjectsOfType<Rigidbody>())
        if (rb->enabledCalled_) impl_->RegisterRigidbody(*rb);
    for (Collider* c : world.FindObjectsOfType<Collider>())
        if (c->enabledCalled_) impl_->RegisterCollider(*c);
}

// Components may outlive the physics. Clearing their pointers here keeps a later destructor, such
// as Collider's, from calling into a world that is gone.
PhysicsWorld::~PhysicsWorld() {
    impl_->world.RemoveSystem(this);
    for (auto& [id, st] : impl_->colliders) st.collider->physics_ = nullptr;
    for (auto& [id, rs] : impl_->rigidbodies) {
        rs.rb->physics_ = nullptr;
        rs.rb->body_ = nullptr;
    }
}

// The constructor adds itself as a system, and AdoptSystem then takes ownership. The reference is
// taken before the unique_ptr moves; the object itself stays where it is.
PhysicsWorld& PhysicsWorld::Of(World& world) {
    if (auto* p = world.GetSystem<PhysicsWorld>()) return *p;
    auto made = std::make_unique<PhysicsWorld>(world);
    PhysicsWorld& ref = *made;
    world.AdoptSystem(std::move(made));
    return ref;
}

void PhysicsWorld::Flush() { impl_->Flush(); }

// Flush comes first so that bodies match their fields, PushPoses before Bullet runs so that moves
// made by code count, and PullPoses before the reports so that callbacks read transforms after the
// step. With 0 substeps Bullet advances by exactly dt and carries no time over. A zero or negative
// dt does nothing, not even a Flush.
void PhysicsWorld::FixedStep(double dt) {
    if (dt <= 0) return;
    impl_->Flush();
    impl_->PushPoses(true, dt);
    impl_->dynamics.stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
    impl_->PullPoses();
    impl_->ReportContacts();
}

void PhysicsWorld::OnComponentEnabledChanged(Component& c, bool enabled) {
    if (auto* rb = dynamic_cast<Rigidbody*>(&c)) {
        if (enabled) impl_->RegisterRigidbody(*rb);
        else impl_->DetachRigidbody(rb->GetInstanceID(), true);
    } else if (auto* col = dynamic_cast<Collider*>(&c)) {
        if (enabled) {
            impl_->RegisterCollider(*col);
        } else {
            // Detached first, so that the collider is already out of its body and the records when
            // the Exit callbacks run.
            impl_->DetachCollider(col->GetInstanceID(), true);
            impl_->EndPairsOf(*col);
        }
    }
}

// As for disabling, with one addition: ignored pairs outlast a disabled collider, but not a
// destroyed one.
void PhysicsWorld::OnComponentDestroyed(Component& c) {
    if (auto* rb = dynamic_cast<Rigidbody*>(&c)) {
        impl_->DetachRigidbody(rb->GetInstanceID(), true);
    } else if (auto* col = dynamic_cast<Collider*>(&c)) {
        impl_->DetachCollider(col->GetInstanceID(), true);
        impl_->EndPairsOf(*col);
        impl_->ForgetIgnores(col->GetInstanceID());
    }
}

// Called from Collider's destructor, when the object can no longer be read. It works by id, and
// touching pairs go without an Exit, since no callback could be given this collider.
void PhysicsWorld::ForgetCollider(std::uint64_t id) {
    impl_->DetachCollider(id, false);
    std::erase_if(impl_->touching, [id](const auto& e) { return e.first.first == id || e.first.second == id; });
    impl_->ForgetIgnores(id);
}

void PhysicsWorld::ForgetRigidbody(std::uint64_t id) { impl_->DetachRigidbody(id, false); }

Vector3 PhysicsWorld::gravity() const { return FromBt(impl_->dynamics.getGravity()); }

// New gravity can change which axis is vertical, and with it whether a body counts as held
// upright, so the solver factors of the dynamic bodies are worked out again.
void PhysicsWorld::SetGravity(const Vector3& g) {
    impl_->dynamics.setGravity(ToBt(g));
    for (auto& [id, rs] : impl_->rigidbodies)
        if (rs.body && rs.body->body && rs.body->kind == Kind::Dynamic)
            SetSolverFactors(*rs.body, rs.rb->constraints, rs.rb->useGravity, ToBt(g));
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Debug::LogError("IgnoreLayerCollision: layers must be 0-31, got " + std::to_string(a) + " and " + std::to_string(b));
        return;
    }
    auto& m = impl_->layerCollides;
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    // Both rows are written to keep the matrix symmetric: for layers 8 and 9, bit 9 of row 8 and
    // bit 8 of row 9. Allowed can then look at one row.
    if (ignore) {
        m[ua] &= ~(1u << b);
        m[ub] &= ~(1u << a);
    } else {
        m[ua] |= 1u << b;
        m[ub] |= 1u << a;
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !((impl_->layerCollides[static_cast<std::size_t>(a)] >> b) & 1u);
}

void PhysicsWorld::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    const PairKey k = KeyOf(a.GetInstanceID(), b.GetInstanceID());
    if (ignore) impl_->ignored.insert(k);
    else impl_->ignored.erase(k);
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    return impl_->ignored.contains(KeyOf(a.GetInstanceID(), b.GetInstanceID()));
}

bool PhysicsWorld::HasPendingChanges() const { return impl_->membershipDirty; }

int PhysicsWorld::touchingPairCount() const { return static_cast<int>(impl_->touching.size()); }
int PhysicsWorld::bodyCount() const { return impl_->bodyCount; }

namespace {
// Finds the closest hit. Layers are tested at the hit and not per body, because the colliders of
// one compound may sit on different layers.
struct RayCallback : btCollisionWorld::RayResultCallback {
    std::uint32_t mask = 0;
    bool triggers = false;
    Collider* hitCollider = nullptr;
    btVector3 normal;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* b = static_cast<const PhysicsBody*>(o->getUserPointer());
        return b && (triggers || b->kind != Kind::Trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        auto* b = static_cast<const PhysicsBody*>(r.m_collisionObject->getUserPointer());
        // For a compound Bullet puts the child index in m_triangleIndex. For a mesh it is a
        // triangle, but ColliderAt ignores the index when a body has one collider.
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = b ? b->ColliderAt(index) : nullptr;
        // Returning the unchanged fraction rejects the hit and lets the ray look on behind it.
        if (!c || !((mask >> LayerOf(*c)) & 1u) || (!triggers && c->isTrigger)) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hitCollider = c;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};
}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                           std::uint32_t layerMask, bool queryTriggers) {
    const float len = glm::length(direction);
    // Written as !(len > 0) so that NaN fails too; a zero direction would divide by zero below.
    if (!(len > 0) || !(maxDistance > 0) || !std::isfinite(len)) return false;
    // Without these three calls the ray would see the shapes and places of the last step, not what
    // code has set since.
    impl_->Flush();
    impl_->PushPoses(false, 0);
    impl_->dynamics.updateAabbs();
    // The default of 1e30 would swamp the origin in float arithmetic, so a ray ends at 1000 km at
    // most.
    const float dist = std::min(maxDistance, 1e6f);
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + direction / len * dist);
    RayCallback cb;
    cb.mask = layerMask;
    cb.triggers = queryTriggers;
    impl_->dynamics.rayTest(from, to, cb);
    if (!cb.hitCollider) return false;
    if (hit) {
        // The direction was made unit length, so the fraction times the ray's length is metres:
        // 0.25 of a 100 m ray is 25.
        hit->distance = static_cast<float>(cb.m_closestHitFraction) * dist;
        hit->point = FromBt(from.lerp(to, cb.m_closestHitFraction));
        hit->normal = glm::normalize(FromBt(cb.normal));
        hit->collider = cb.hitCollider;
        hit->rigidbody = cb.hitCollider->attachedRigidbody();
        hit->transform = hit->rigidbody ? &hit->rigidbody->transform() : &cb.hitCollider->transform();
    }
    return true;
}

}  // namespace vx::engine
