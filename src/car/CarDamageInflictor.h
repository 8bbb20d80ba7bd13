#pragma once
// CarDamageInflictor: turns a ramming contact into damage on the other car. It judges on the
// peer that owns the ramming car (copies of other peers' cars do not have it), from this car's
// own speed: a contact is hostile when a contact point's normal faces the car's front (the
// dot product of the car's forward and the normal within hostileDotProductRange), and it
// counts when the car is at least at speedValueRequirement. One hit per contact begin.
//
// The speed of a hit is the car's own speed as it came in, before the contact's impulses: the
// physics engine's (a contact is reported after the step that resolved it, by which time a car
// that rammed a body it cannot move, such as another peer's kinematic copy, has been stopped)
// and the other car's knockback (where both cars are simulated here, the one told first has
// already shoved the other). The contact record carries that velocity, so a crash is judged
// the same whichever car hears of it first.
//
// Kill credit: a hit predicted to kill adds a handler to the target's OnDeath, so the kill is
// credited when the target's death takes effect on this peer (the owner's call came back),
// also when the target survives this hit and dies later from any cause. A car is credited at
// most once per target life, however many predicted-kill hits it lands before the death.

#include "car/CallbackList.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/Collision.h"

namespace Vexbrum {

class CarMovement;

class CarDamageInflictor : public vx::engine::Component {
    VX_TYPE(CarDamageInflictor, vx::engine::Component)
public:
    float baseDamage = 20;            // damage of a hit at exactly the required speed
    float speedValueRequirement = 5;  // m/s, minimum own speed for a hit to count
    // Hostile when y <= dot(forward, normal) < x.
    vx::engine::Vector2 hostileDotProductRange{0, 0};

    CallbackList<> OnEnemyKilled;   // a car this one hit for a predicted kill died
    CallbackList<> OnEnemyDamaged;  // this car's hit damaged a car without killing it

    static vx::engine::Vector3 CenterPosition(const vx::engine::Vector3& a, const vx::engine::Vector3& b) {
        return (a + b) * 0.5f;
    }
    // Damage of a hit at `speed`; 0 below the required speed.
    float DamageAt(float speed) const;
    bool IsHostile(const vx::engine::Collision& c) const;
    // The speed a hit of contact `c` is judged at, m/s: this car's own, as it came in.
    static float ImpactSpeed(const vx::engine::Collision& c) { return glm::length(c.velocityBefore); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(vx::engine::Describer<CarDamageInflictor>& d);

private:
    void OnPlayerEnter(const vx::engine::Collision& c);
    void OnPlayerExit(const vx::engine::Collision&) {}
    void Inflict(const vx::engine::Collision& c);

    vx::engine::Ref<CarMovement> movement_;
};

}  // namespace Vexbrum
