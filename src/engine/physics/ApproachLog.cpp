/*
 * Remembers how fast two bodies were moving when their contact began, so that later readers do not
 * see velocities the impact has changed. Track rebuilds the table from Bullet's manifolds after a
 * step, and VelocityAt reads it, falling back to the body's current step for an unknown pair. Both
 * name a pair by its serials, lower first, which also fixes whose velocities sit at index 0.
 */
#include "engine/physics/ApproachLog.h"

#include "engine/physics/PhysicsBody.h"

namespace vx::engine {

namespace {

using Kind = PhysicsBody::Kind;

// A body's own velocities at the start of the step (now, for a body the step does not move by
// forces), through the body a trigger moves with.
void StartVelocities(const PhysicsBody* b, btVector3& v, btVector3& w) {
    v = w = btVector3(0, 0, 0);
    if (!b || !b->body || b->kind == Kind::Static) return;
    if (b->kind == Kind::Trigger) {
        // A trigger has no motion of its own to report, so the body it is attached to answers;
        // without one the velocities stay zero.
        if (b->attached && b->attached->body_ && b->attached->body_->body) StartVelocities(b->attached->body_, v, w);
        return;
    }
    const bool dynamic = b->kind == Kind::Dynamic;
    v = dynamic ? b->preLinear : b->body->getLinearVelocity();
    w = dynamic ? b->preAngular : b->body->getAngularVelocity();
}

btVector3 CentreOfMass(const PhysicsBody* b) {
    if (b && b->kind == Kind::Trigger && b->attached && b->attached->body_) b = b->attached->body_;
    return b && b->body ? b->body->getCenterOfMassPosition() : btVector3(0, 0, 0);
}

}  // namespace

void ApproachLog::Track(btCollisionDispatcher& dispatcher) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, Approach> held;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        auto* b0 = static_cast<const PhysicsBody*>(m->getBody0()->getUserPointer());
        auto* b1 = static_cast<const PhysicsBody*>(m->getBody1()->getUserPointer());
        if (!b0 || !b1) continue;
        if (b1->serial < b0->serial) std::swap(b0, b1);
        const auto key = std::make_pair(b0->serial, b1->serial);
        // Two bodies can share several manifolds; the first one settles the entry.
        if (held.contains(key)) continue;
        if (auto it = pairs_.find(key); it != pairs_.end()) {
            // Carries the first record over unchanged, as the velocities of this step may already
            // include the push of the contact.
            held[key] = it->second;
            continue;
        }
        Approach& a = held[key];
        StartVelocities(b0, a.linear[0], a.angular[0]);
        StartVelocities(b1, a.linear[1], a.angular[1]);
    }
    // Pairs not met in this pass drop out here, so a later touch is recorded afresh.
    pairs_ = std::move(held);
}

btVector3 ApproachLog::VelocityAt(const PhysicsBody* b, const PhysicsBody* other, const btVector3& point,
                                  btVector3* own) const {
    btVector3 v(0, 0, 0), w(0, 0, 0);
    if (b && other) {
        const bool low = b->serial < other->serial;
        const auto key = low ? std::make_pair(b->serial, other->serial) : std::make_pair(other->serial, b->serial);
        if (auto it = pairs_.find(key); it != pairs_.end()) {
            v = it->second.linear[low ? 0 : 1];
            w = it->second.angular[low ? 0 : 1];
        } else {
            StartVelocities(b, v, w);
        }
    }
    if (own) *own = v;
    // Adds the spin's share: turning at 2 rad/s about Y, a point 1 m along +X gains 2 m/s along
    // -Z.
    return v + w.cross(point - CentreOfMass(b));
}

}  // namespace vx::engine
