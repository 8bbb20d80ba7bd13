/*
 * Passes velocity, force and pose calls on the component through to its Bullet body. Calls that
 * need the body go through Body(), which first has the physics world build pending changes.
 * Velocities are also kept in the component, so they can be set before a body exists; forces are
 * not kept and do nothing without a dynamic body. Pose setters write the transform and, except for
 * kinematic moves, the body with it.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace vx::engine {

VX_REGISTER(Rigidbody)

void Rigidbody::Describe(Describer<Rigidbody>& d) {
    // The bound is above zero because Bullet takes a mass of zero to mean an immovable body.
    d.Field("mass", &Rigidbody::mass).Min(1e-4);
    d.Field("drag", &Rigidbody::drag).Min(0);
    d.Field("angularDrag", &Rigidbody::angularDrag).Min(0);
    d.Field("useGravity", &Rigidbody::useGravity);
    d.Field("isKinematic", &Rigidbody::isKinematic);
    // FreezeAll is the sum of the six axis bits: 2 + 4 + 8 + 16 + 32 + 64 = 126.
    d.Field("constraints", &Rigidbody::constraints).Range(0, FreezeAll);
    d.Field("automaticCenterOfMass", &Rigidbody::automaticCenterOfMass);
    d.Field("centerOfMass", &Rigidbody::centerOfMass);
}

Rigidbody::~Rigidbody() {
    // Only the id is handed over, as the component is already being destroyed and must not be
    // read.
    if (physics_) physics_->ForgetRigidbody(GetInstanceID());
}

void Rigidbody::OnEnable() { PhysicsWorld::Of(World::Current()); }

// The flush may build the body, so body_ is read again after it. The result is also null when a
// record exists but has no Bullet body yet, so callers need just one test.
PhysicsBody* Rigidbody::Body() const {
    if (!physics_) return nullptr;
    if (!body_ || body_->dirty || physics_->HasPendingChanges()) physics_->Flush();
    return (body_ && body_->body) ? body_ : nullptr;
}

Vector3 Rigidbody::velocity() const {
    // Bullet multiplies vectors component by component: with a freeLinear of (1, 0, 1), a velocity
    // of (3, -2, 1) reads as (3, 0, 1).
    if (PhysicsBody* b = Body()) return FromBt(b->body->getLinearVelocity() * b->freeLinear);
    return pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    // Stored before Body() is called, because that call may build the body, which starts with the
    // pending velocity.
    pendingVelocity_ = v;
    PhysicsBody* b = Body();
    if (!b || b->kind != PhysicsBody::Kind::Dynamic) return;
    b->body->setLinearVelocity(ToBt(v) * b->freeLinear);
}

Vector3 Rigidbody::angularVelocity() const {
    if (PhysicsBody* b = Body()) return FromBt(b->body->getAngularVelocity());
    return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    pendingAngularVelocity_ = w;
    PhysicsBody* b = Body();
    if (!b || b->kind != PhysicsBody::Kind::Dynamic) return;
    // Bullet's setter does not apply the angular factor itself, so frozen rotation axes are masked
    // here.
    b->body->setAngularVelocity(ToBt(w) * b->body->getAngularFactor());
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    PhysicsBody* b = Body();
    if (!b) return pendingVelocity_;
    // Bullet expects the offset from the centre of mass in world axes and adds angular velocity x
    // offset. Turning at (0, 2, 0) with an offset of (3, 0, 0) adds (0, 0, -6).
    return FromBt(b->body->getVelocityInLocalPoint(ToBt(worldPoint) - b->body->getCenterOfMassPosition()));
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (PhysicsBody* b = Body()) return FromBt(b->body->getCenterOfMassPosition());
    return transform().TransformPoint(centerOfMass);
}

// A frozen axis takes no force: only the body's weight still loads what it stands on.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    PhysicsBody* b = Body();
    if (!b || b->kind != PhysicsBody::Kind::Dynamic) return;
    btRigidBody& body = *b->body;
    // Bullet divides by mass, so the modes that ignore mass multiply by it first: an acceleration
    // of 5 on 2 kg becomes a force of 10, which yields 5 again. With an inverse mass of zero, m is
    // 0 and those modes do nothing.
    const btScalar m = body.getInvMass() > 0 ? 1 / body.getInvMass() : 0;
    const btVector3 f = ToBt(force) * b->freeLinear;
    switch (mode) {
        case ForceMode::Force: body.applyCentralForce(f); break;
        case ForceMode::Acceleration: body.applyCentralForce(f * m); break;
        case ForceMode::Impulse: body.applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: body.applyCentralImpulse(f * m); break;
    }
}

void Rigidbody::AddRelativeForce(const Vector3& localForce, ForceMode mode) {
    AddForce(transform().TransformDirection(localForce), mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    PhysicsBody* b = Body();
    if (!b || b->kind != PhysicsBody::Kind::Dynamic) return;
    btRigidBody& body = *b->body;
    // The inertia plays the part of mass for rotation, in world axes like the torque. With 4 about
    // an axis, an angular acceleration of 3 needs a torque of 12.
    const btMatrix3x3 inertia = body.getInvInertiaTensorWorld().inverse();
    switch (mode) {
        case ForceMode::Force: body.applyTorque(ToBt(torque)); break;
        case ForceMode::Acceleration: body.applyTorque(inertia * ToBt(torque)); break;
        case ForceMode::Impulse: body.applyTorqueImpulse(ToBt(torque)); break;
        case ForceMode::VelocityChange: body.applyTorqueImpulse(inertia * ToBt(torque)); break;
    }
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPosition, ForceMode mode) {
    PhysicsBody* b = Body();
    if (!b || b->kind != PhysicsBody::Kind::Dynamic) return;
    btRigidBody& body = *b->body;
    // The lever arm runs from the centre of mass, not the object's origin; a force off that centre
    // also turns the body.
    const btVector3 rel = ToBt(worldPosition) - body.getCenterOfMassPosition();
    const btScalar m = body.getInvMass() > 0 ? 1 / body.getInvMass() : 0;
    const btVector3 f = ToBt(force) * b->freeLinear;
    switch (mode) {
        case ForceMode::Force: body.applyForce(f, rel); break;
        case ForceMode::Acceleration: body.applyForce(f * m, rel); break;
        case ForceMode::Impulse: body.applyImpulse(f, rel); break;
        case ForceMode::VelocityChange: body.applyImpulse(f * m, rel); break;
    }
}

Vector3 Rigidbody::position() const { return transform().position(); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }

namespace {
// Places body and transform together, so the next step sees no move to turn into velocity.
void Teleport(Transform& t, PhysicsBody* b, const Vector3* p, const Quaternion* q) {
    if (p) t.SetPosition(*p);
    if (q) t.SetRotation(*q);
    if (!b) return;
    // Taken from the transform after the writes, so the part not passed in (null p or q) keeps its
    // current value.
    const btTransform pose = b->PoseFor(t.position(), t.rotation());
    b->body->setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the interpolation pose and reads its new
    // pose from the motion state, so a stale value in either would undo the teleport or turn it
    // into speed.
    b->body->setInterpolationWorldTransform(pose);
    if (b->motion) b->motion->setWorldTransform(pose);
    b->syncedPosition = t.position();
    b->syncedRotation = t.rotation();
}
}  // namespace

void Rigidbody::SetPosition(const Vector3& p) { Teleport(transform(), Body(), &p, nullptr); }
void Rigidbody::SetRotation(const Quaternion& q) { Teleport(transform(), Body(), nullptr, &q); }

// For a kinematic body the synced pose is left behind on purpose: moving 0.1 m before a step of
// 0.02 s gives 5 m/s. Otherwise the object is placed at once and its velocity is not touched.
void Rigidbody::MovePosition(const Vector3& p) {
    PhysicsBody* b = Body();
    if (b && b->kind == PhysicsBody::Kind::Kinematic) transform().SetPosition(p);  // the step derives the velocity
    else Teleport(transform(), b, &p, nullptr);
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    PhysicsBody* b = Body();
    if (b && b->kind == PhysicsBody::Kind::Kinematic) transform().SetRotation(q);
    else Teleport(transform(), b, nullptr, &q);
}

}  // namespace vx::engine
