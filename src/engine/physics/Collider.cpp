/*
 * Gives a collider its tie to the physics world, the search for the body it moves with, and a
 * world-space box worked out from its shape. Enabling a collider makes sure the world's physics
 * exists, and destroying it drops the physics world's record by id. The box comes from the fields
 * and transforms at the time of the call, not from Bullet.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace vx::engine {

VX_REGISTER(Collider)

void Collider::Describe(Describer<Collider>& d) {
    d.Field("isTrigger", &Collider::isTrigger);
    d.Field("friction", &Collider::friction).Min(0);
    d.Field("bounciness", &Collider::bounciness).Range(0, 1);
    d.Field("rollingAxis", &Collider::rollingAxis);
}

Collider::~Collider() {
    // Just the id goes over: the subclass part is already gone here, so GetShape can't be called.
    if (physics_) physics_->ForgetCollider(GetInstanceID());
}

void Collider::OnEnable() { PhysicsWorld::Of(World::Current()); }

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        for (Rigidbody* rb : t->gameObject().GetComponents<Rigidbody>())
            if (rb->enabledCalled_) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    const Transform& t = transform();
    Vector3 scale{1};
    for (const Transform* p = &t; p; p = p->parent()) scale *= p->localScale;
    scale = glm::abs(scale);
    const Shape s = GetShape();
    const glm::mat3 r = glm::mat3_cast(t.rotation());
    Bounds b;
    if (s.kind == Shape::Kind::Mesh) {
        if (!s.vertices || s.vertices->empty()) {
            b.center = t.position();
            return b;
        }
        Vector3 lo{1e30f}, hi{-1e30f};
        for (const Vector3& v : *s.vertices) {
            const Vector3 w = t.position() + r * (v * scale);
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
        b.center = (lo + hi) * 0.5f;
        b.extents = (hi - lo) * 0.5f;
        return b;
    }
    // The shape's offset is scaled in the object's frame first, then turned into the world.
    b.center = t.position() + r * (s.center * scale);
    const float maxScale = std::max({scale.x, scale.y, scale.z});
    Vector3 local{0};
    switch (s.kind) {
        case Shape::Kind::Box: local = glm::abs(s.size * scale) * 0.5f; break;
        // A sphere looks the same at any rotation, so it skips the rotated-box step below.
        case Shape::Kind::Sphere: b.extents = Vector3(std::abs(s.radius) * maxScale); return b;
        case Shape::Kind::Capsule: {
            const int axis = std::clamp(s.direction, 0, 2);
            const float rad = std::abs(s.radius) * maxScale;
            local = Vector3(rad);
            // Half the length, but at least the radius: at scale 1, radius 0.5 with height 2 gives
            // 1, with height 0.6 it gives 0.5.
            local[axis] = std::max(rad, std::abs(s.height) * scale[axis] * 0.5f);
            break;
        }
        case Shape::Kind::Mesh: break;
    }
    // The box around a rotated box: each world axis takes |R| times the local half extents.
    for (int i = 0; i < 3; ++i)
        b.extents[i] = std::abs(r[0][i]) * local.x + std::abs(r[1][i]) * local.y + std::abs(r[2][i]) * local.z;
    return b;
}

}  // namespace vx::engine
