/*
 * Turns the start of a car-to-car contact into a damage request on the other car and reports the
 * outcome through two callback lists. While enabled it listens on its own game object for the
 * player contact messages; an enter message runs through IsHostile, then Inflict, which takes the
 * speed from the contact record and the amount from DamageAt. The target's CarHealth answers with
 * a prediction, and that answer picks the path: OnEnemyDamaged at once, or a handler left on the
 * target's OnDeath that raises OnEnemyKilled later.
 */
#include "car/CarDamageInflictor.h"

#include <algorithm>

#include "car/CarHealth.h"
#include "car/CarMovement.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/physics/Rigidbody.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(CarDamageInflictor)

void CarDamageInflictor::Describe(Describer<CarDamageInflictor>& d) {
    d.Requires("CarMovement");
    d.Field("baseDamage", &CarDamageInflictor::baseDamage).Min(0);
    d.Field("speedValueRequirement", &CarDamageInflictor::speedValueRequirement).Min(0);
    d.Field("hostileDotProductRange", &CarDamageInflictor::hostileDotProductRange).Range(-2, 2);
}

void CarDamageInflictor::Awake() { movement_ = GetComponent<CarMovement>(); }

void CarDamageInflictor::OnEnable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactPlayerEnter,
                                             Callback<Collision>(this, &CarDamageInflictor::OnPlayerEnter));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactPlayerExit,
                                             Callback<Collision>(this, &CarDamageInflictor::OnPlayerExit));
}

// Listeners are named by object and method, so each pair removed here has to match one added in
// OnEnable.
void CarDamageInflictor::OnDisable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactPlayerEnter,
                                                Callback<Collision>(this, &CarDamageInflictor::OnPlayerEnter));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactPlayerExit,
                                                Callback<Collision>(this, &CarDamageInflictor::OnPlayerExit));
}

float CarDamageInflictor::DamageAt(float speed) const {
    if (speed < speedValueRequirement) return 0;
    // Five extra points for each m/s above the requirement: with the defaults, a hit at 8 m/s does
    // 20 + 3 * 5 = 35.
    return baseDamage + (speed - speedValueRequirement) * 5.0f;
}

bool CarDamageInflictor::IsHostile(const Collision& c) const {
    const Vector3 forward = transform().forward();
    // One matching contact point is enough. The range is half open, so equal bounds, such as the
    // default 0 and 0, match nothing, and a contact without points is not hostile.
    for (const ContactPoint& p : c.contacts) {
        const float dot = glm::dot(forward, p.normal);
        if (hostileDotProductRange.y <= dot && dot < hostileDotProductRange.x) return true;
    }
    return false;
}

void CarDamageInflictor::OnPlayerEnter(const Collision& c) {
    if (IsHostile(c)) Inflict(c);
}

void CarDamageInflictor::Inflict(const Collision& c) {
    GameObject* other = c.gameObject;
    CarMovement* movement = movement_.Get();
    if (!other || !movement) return;
    const float speed = ImpactSpeed(c);
    if (speed < speedValueRequirement) return;
    CarHealth* health = other->GetComponent<CarHealth>();
    if (!health) return;

    const float damage = DamageAt(speed);
    Vector3 hitPoint;
    if (!c.contacts.empty())
        hitPoint = c.contacts.front().point;
    else
        hitPoint = CenterPosition(transform().position(), c.rigidbody ? c.rigidbody->position() : other->transform().position());

    const bool killed = health->ReduceHealth(damage, hitPoint);
    if (!killed) {
        OnEnemyDamaged.Invoke();
        return;
    }
    // Death is only predicted at this point, so the credit has to wait on the target's list. A
    // kill listener added after this check gets nothing from this hit.
    if (!OnEnemyKilled.HasListeners()) return;
    // Keyed by this component: one credit per target life, and a handler that outlives this
    // car does nothing.
    Ref<CarDamageInflictor> self(this);
    const CallbackList<>::Listener credit(this, [self]() {
        if (CarDamageInflictor* me = self.Get()) me->OnEnemyKilled.Invoke();
    });
    if (!health->OnDeath.Contains(credit)) health->OnDeath.Add(credit);
}

}  // namespace Vexbrum
