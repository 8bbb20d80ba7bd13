#pragma once
// Private to src/engine/physics: how bodies came into their contacts. A contact is reported after
// the step that resolved it, and Bullet may begin to push two bodies apart a step before they
// touch (its speculative points), so the velocities a contact callback could read are already
// changed by the impact, and by any earlier callback of the same contact. The log keeps, for each
// pair of bodies that Bullet holds contact points of, their velocities at the start of the first
// step in which it held any, until it holds none again.

#include <cstdint>
#include <map>
#include <utility>

#include <btBulletDynamicsCommon.h>

namespace vx::engine {

struct PhysicsBody;

class ApproachLog {
public:
    // After a step: records the pairs that began to meet in it and forgets those apart again.
    void Track(btCollisionDispatcher& dispatcher);
    // The velocity of `b` at `point` as it came into its contact with `other`, and (in `own`) the
    // velocity of its centre of mass then. A pair not in the log answers with the start of this step.
    btVector3 VelocityAt(const PhysicsBody* b, const PhysicsBody* other, const btVector3& point, btVector3* own) const;

private:
    struct Approach {
        btVector3 linear[2], angular[2];  // [0]: the body of the lower serial
    };
    std::map<std::pair<std::uint64_t, std::uint64_t>, Approach> pairs_;
};

}  // namespace vx::engine
