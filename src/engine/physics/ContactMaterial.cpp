#include "engine/physics/ContactMaterial.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"

namespace vx::engine {

namespace {

// Bullet's own limit on a combined friction.
constexpr float kMaxFriction = 10;

bool Rolls(const Collider& c) { return c.rollingAxis != Vector3(0); }

// The direction across a rolling collider's axis in the contact plane of `normal`; false when
// the contact is met along the axis (sin of the angle below 0.1), where friction is ordinary.
bool AcrossRolling(const Collider& c, const btVector3& normal, btVector3& across) {
    if (!Rolls(c)) return false;
    const btVector3 axis = ToBt(glm::normalize(c.transform().rotation() * c.rollingAxis));
    const btVector3 t = normal.cross(axis);
    if (t.length2() < btScalar(0.01)) return false;
    across = t.normalized();
    return true;
}

}  // namespace

bool NeedsPointMaterial(const std::vector<Collider*>& colliders) {
    const Collider* first = nullptr;
    for (const Collider* c : colliders) {
        if (!c) continue;
        if (Rolls(*c)) return true;
        if (first && (c->friction != first->friction || c->bounciness != first->bounciness)) return true;
        if (!first) first = c;
    }
    return false;
}

namespace {

void ApplyMaterial(btPersistentManifold& m, const PhysicsBody& b0, const PhysicsBody& b1) {
    for (int j = 0; j < m.getNumContacts(); ++j) {
        btManifoldPoint& pt = m.getContactPoint(j);
        const Collider* c0 = b0.ColliderAt(pt.m_index0);
        const Collider* c1 = b1.ColliderAt(pt.m_index1);
        if (!c0 || !c1) continue;
        pt.m_combinedFriction = std::clamp(c0->friction * c1->friction, 0.0f, kMaxFriction);
        pt.m_combinedRestitution = c0->bounciness * c1->bounciness;
        // One friction row along the given direction (the solver keeps a flagged direction);
        // none along the rolling axis.
        btVector3 across;
        if (AcrossRolling(*c0, pt.m_normalWorldOnB, across) || AcrossRolling(*c1, pt.m_normalWorldOnB, across)) {
            pt.m_lateralFrictionDir1 = across;
            pt.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
        } else {
            pt.m_contactPointFlags &= ~BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
        }
    }
}

void CentreOnPatch(btPersistentManifold& m, const btVector3& up) {
    const int n = m.getNumContacts();
    if (n < 2) return;
    btVector3 onA(0, 0, 0), onB(0, 0, 0);
    for (int j = 0; j < n; ++j) {
        // Only what the body stands on: a wall or another car touching its side pushes where
        // it really touches, and turns the body as it should.
        if (std::abs(m.getContactPoint(j).m_normalWorldOnB.dot(up)) < btScalar(0.7)) return;
        onA += m.getContactPoint(j).m_positionWorldOnA;
        onB += m.getContactPoint(j).m_positionWorldOnB;
    }
    onA /= btScalar(n);
    onB /= btScalar(n);
    for (int j = 0; j < n; ++j) {
        btManifoldPoint& pt = m.getContactPoint(j);
        // Keep each point's own depth along the normal.
        const btVector3& normal = pt.m_normalWorldOnB;
        pt.m_positionWorldOnA = onA + normal * normal.dot(pt.m_positionWorldOnA - onA);
        pt.m_positionWorldOnB = onB + normal * normal.dot(pt.m_positionWorldOnB - onB);
    }
}

}  // namespace

void PrepareContactPoints(btPersistentManifold& m, const btVector3& gravity) {
    auto* b0 = static_cast<const PhysicsBody*>(m.getBody0()->getUserPointer());
    auto* b1 = static_cast<const PhysicsBody*>(m.getBody1()->getUserPointer());
    if (!b0 || !b1) return;
    if (b0->perColliderMaterial || b1->perColliderMaterial) ApplyMaterial(m, *b0, *b1);
    if ((b0->heldUpright || b1->heldUpright) && !gravity.fuzzyZero()) CentreOnPatch(m, -gravity.normalized());
}

}  // namespace vx::engine
