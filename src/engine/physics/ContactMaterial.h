#pragma once
// Private to src/engine/physics: contact points made ready for the solver, after the narrow
// phase of every step.
//  - Material: Bullet gives a body one friction and one bounciness, taken from its first
//    collider. A body whose colliders differ in material, or that has a rolling collider
//    (Collider::rollingAxis), has its points set one by one from the two colliders that touch
//    there.
//  - Patch centre: a body held at its height and upright (PhysicsBody::heldUpright) cannot tilt,
//    so the solver may load any one of the points it stands on with all of its weight; friction
//    at that one corner would spin it. The patches it stands on (the points of one manifold,
//    their normals along gravity) therefore act at their centre: the points keep their depth and
//    normal and move to the patch's middle. Side contacts keep their points.

#include <vector>

class btPersistentManifold;
class btVector3;

namespace vx::engine {

class Collider;

// True when contacts with these colliders need ApplyContactMaterial.
bool NeedsPointMaterial(const std::vector<Collider*>& colliders);
// Both of the above for the points of `m`, as its bodies need. Both bodies' user pointers are
// PhysicsBody.
void PrepareContactPoints(btPersistentManifold& m, const btVector3& gravity);

}  // namespace vx::engine
