/*
 * Forwards the free functions of Physics to the PhysicsWorld of the current World, with no state
 * of its own.
 */
#include "engine/physics/Physics.h"

#include "engine/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace vx::engine::Physics {

namespace {
// Looked up at each call and not cached, since the current World may change between calls. Of
// makes the PhysicsWorld when there is none, so even a getter can create it.
PhysicsWorld& Current() { return PhysicsWorld::Of(World::Current()); }
}  // namespace

Vector3 gravity() { return Current().gravity(); }
void SetGravity(const Vector3& g) { Current().SetGravity(g); }
void IgnoreLayerCollision(int a, int b, bool ignore) { Current().IgnoreLayerCollision(a, b, ignore); }
bool GetIgnoreLayerCollision(int a, int b) { return Current().GetIgnoreLayerCollision(a, b); }
void IgnoreCollision(Collider& a, Collider& b, bool ignore) { Current().IgnoreCollision(a, b, ignore); }
bool GetIgnoreCollision(const Collider& a, const Collider& b) { return Current().GetIgnoreCollision(a, b); }

bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
             std::uint32_t layerMask, bool queryTriggers) {
    return Current().Raycast(origin, direction, hit, maxDistance, layerMask, queryTriggers);
}

}  // namespace vx::engine::Physics
