#pragma once
// Contact records handed to OnCollisionEnter/OnCollisionExit. A record and every pointer in it
// are valid only during the callback that receives it: keep a Ref<> to anything needed later.

#include <vector>

#include "engine/Math.h"

namespace vx::engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vector3 point{0};   // world position, metres (midway between the two surfaces)
    Vector3 normal{0};  // unit, pointing from the other collider towards the receiver
    float separation = 0;  // metres; negative while the two overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    Collider* collider = nullptr;     // the other collider
    Rigidbody* rigidbody = nullptr;   // the body the other collider moves with; null when static
    // The object that carries the other body, or the other collider's object when it has none.
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;   // of gameObject
    // Velocity of the other body minus the receiver's at the first contact point, as they came
    // in: before the physics engine first pushed the two apart in this contact (it may begin to
    // a step before they touch), m/s. Its length is the impact speed; dot(relativeVelocity,
    // contacts[0].normal) > 0 while closing. On Exit: the same difference at the end of the step.
    Vector3 relativeVelocity{0};
    // The receiver's own velocity (of its centre of mass) as it came in, at the same moment:
    // the same whichever of the two hears of the contact first, and whatever an earlier
    // callback of this contact did to the bodies. Zero on Exit.
    Vector3 velocityBefore{0};
    std::vector<ContactPoint> contacts;  // empty on Exit
    // Sum of the impulses the solver applied to the receiver in this step, N*s.
    Vector3 impulse{0};

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<std::size_t>(i)); }
};

}  // namespace vx::engine
