// Rams between two cars simulated in one world, as the room master's own car meets the
// computer-driven cars it owns: both cars are real bodies, both judge their own hit, and both
// push the other. Each ram must be judged from the speeds the cars came in with, whichever car
// hears of the contact first; knockback must not fling a car past its boosted top speed; one
// pass must not kill a car at full health. Each test prints its figures ("[figure] ...").
#include <gtest/gtest.h>

#include <cstdio>

#include "car/CarDamageInflictor.h"
#include "car/CarHealth.h"
#include "car/CarMovement.h"
#include "car/CarTestWorld.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/physics/Collision.h"

using namespace vx::engine;
using namespace Vexbrum;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

namespace {
Vector3 Planar(const Vector3& v) { return {v.x, 0, v.z}; }

// A car of the rig, with what the test watches of it.
struct RamCar {
    GameObject* go = nullptr;
    CarMovement* move = nullptr;
    Rigidbody* rb = nullptr;
    CarHealth* health = nullptr;
    CarDamageInflictor* inflictor = nullptr;
    float full = 0;
    int contactBegins = 0;     // "EventOnCarContactPlayerEnter" on this car
    float lastSpeed = 0;       // m/s, planar, before the last step
    float speedBefore = -1;    // m/s, before the step of its first contact with the other car
    float topSpeed = 0;        // the highest planar speed seen
    float Damage() const { return full - health->Value(); }
};

struct RamRig {
    vx::test::CarTestWorld t;
    RamCar cars[2];

    // The cars stand upright where `at` and `heading` say, `a` made first unless `bFirst`.
    RamRig(const std::string& a, const std::string& b, const Vector3 at[2], const float heading[2], bool bFirst = false) {
        t.LoadArena();
        t.world.Find("Walls/Pillar")->SetActive(false);  // the middle is where they meet
        const std::string names[2] = {a, b};
        for (int k = 0; k < 2; ++k) {
            const int i = bFirst ? 1 - k : k;
            RamCar& c = cars[i];
            c.go = t.SpawnUpright(names[i], at[i], heading[i]);
            c.move = c.go->GetComponent<CarMovement>();
            c.rb = c.go->GetComponent<Rigidbody>();
            c.health = c.go->GetComponent<CarHealth>();
            c.inflictor = c.go->GetComponent<CarDamageInflictor>();
            c.full = c.health->initialValue;
            c.move->currentMoveForce = 0;  // parked while the other one is made
            VexMessagingExtensions::AddEventListener(c.go, GameMessages::EventOnCarContactPlayerEnter,
                                                     Callback<Collision>(&c, [&c](const Collision&) {
                                                         ++c.contactBegins;
                                                         if (c.speedBefore < 0) c.speedBefore = c.lastSpeed;
                                                     }));
        }
        for (RamCar& c : cars) c.move->currentMoveForce = c.move->moveForce;
    }
    // Drives (or rolls, with the drive off) for `seconds`, watching the speeds.
    void Run(double seconds) {
        const int steps = static_cast<int>(seconds / t.world.fixedDeltaTime + 0.5);
        for (int s = 0; s < steps; ++s) {
            for (RamCar& c : cars) c.lastSpeed = glm::length(Planar(c.rb->velocity()));
            t.world.Step(t.world.fixedDeltaTime);
            for (RamCar& c : cars) c.topSpeed = std::max(c.topSpeed, glm::length(Planar(c.rb->velocity())));
        }
    }
};

// The ram damage as the game's rules give it: nothing below the required speed, else the base
// damage and 5 more per m/s above it.
float RuleDamage(const CarDamageInflictor& d, float speed) {
    if (speed < d.speedValueRequirement) return 0;
    return d.baseDamage + (speed - d.speedValueRequirement) * 5;
}
}  // namespace

TEST(CarRam, MirrorImageCrashesDealTheSameDamageJudgedAtTheSpeedsTheCarsCameInWith) {
    const struct {
        const char* what;
        const char* car;
        float speed;       // both roll in at it, drive off
        float angle;       // degrees each heading is turned off head-on, in mirror image
        bool bFirst;       // which car was made (and so is told of contacts) first
    } rows[] = {
        {"head-on below the required speed", "brumix13", 4, 0, false},
        {"head-on below the required speed, the other made first", "brumix13", 4, 0, true},
        {"head-on just above the required speed", "brumix13", 6, 0, false},
        {"head-on just above the required speed, the other made first", "brumix13", 6, 0, true},
        {"head-on at top speed", "brumix13", 12, 0, false},
        {"head-on at top speed, the other made first", "brumix13", 12, 0, true},
        {"front corners at 20 degrees", "brumix13", 10, 20, false},
        {"the fast fragile car head-on", "vexspark", 9, 0, true},
        {"the heavy car head-on", "brumhauler", 8, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Vector3 at[2] = {{-4, 0.02f, -10}, {4, 0.02f, -10}};
        const float heading[2] = {90 - row.angle, 270 + row.angle};
        RamRig r(row.car, row.car, at, heading, row.bFirst);
        for (int i = 0; i < 2; ++i) {
            RamCar& c = r.cars[i];
            c.move->currentMoveForce = 0;
            c.rb->SetVelocity(c.go->transform().forward() * row.speed);
        }
        r.Run(1.5);
        const RamCar& a = r.cars[0];
        const RamCar& b = r.cars[1];
        std::printf("[figure] %s, %s at %.0f m/s: damage %.1f and %.1f, rule at their speeds %.1f and %.1f\n",
                    row.car, row.what, row.speed, b.Damage(), a.Damage(), RuleDamage(*a.inflictor, a.speedBefore),
                    RuleDamage(*b.inflictor, b.speedBefore));
        ASSERT_GT(a.speedBefore, 0) << "they met";
        ASSERT_GT(b.speedBefore, 0);
        EXPECT_NEAR(a.Damage(), b.Damage(), 0.5f) << "a mirror image deals the same";
        EXPECT_NEAR(b.Damage(), RuleDamage(*a.inflictor, a.speedBefore), 0.5f) << "a's ram on b";
        EXPECT_NEAR(a.Damage(), RuleDamage(*b.inflictor, b.speedBefore), 0.5f) << "b's ram on a";
        if (row.speed < a.inflictor->speedValueRequirement) {
            EXPECT_EQ(b.Damage(), 0) << "below the required speed a ram deals nothing";
        }
    }
}

TEST(CarRam, ATBoneAtTopSpeedFlingsNoCarPastItsBoostedCapAndKillsNoCarAtFullHealth) {
    const struct {
        const char* what;
        const char* attacker;
        const char* victim;
        bool victimDrives;  // across the attacker's path at its own top speed, or parked
    } rows[] = {
        {"into a parked car's side", "brumix13", "brumix13", false},
        {"into the side of a car driving across", "brumix13", "brumix13", true},
        {"the heavy car into the fragile one", "brumhauler", "vexspark", false},
        {"the fast car into the heavy one driving across", "vexspark", "brumhauler", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The attacker runs along +X from the west; the victim faces +Z, its side to the attacker,
        // parked where they meet or driving across, timed to be there as the attacker arrives.
        const Vector3 at[2] = {{-20, 0.02f, 0}, {0, 0.02f, 0}};
        const float heading[2] = {90, 0};
        RamRig r(row.attacker, row.victim, at, heading);
        RamCar& attacker = r.cars[0];
        RamCar& victim = r.cars[1];
        attacker.rb->SetVelocity({attacker.move->maxSpeed, 0, 0});
        if (row.victimDrives) {
            const float meet = 18.4f / attacker.move->maxSpeed;  // s, until the attacker's nose is there
            victim.rb->SetPosition({0, victim.go->transform().position().y, -victim.move->maxSpeed * meet});
            victim.rb->SetVelocity({0, 0, victim.move->maxSpeed});
        } else {
            victim.move->currentMoveForce = 0;
        }
        r.Run(3);
        std::printf("[figure] %s: top speeds %.1f (attacker, cap %.0f) and %.1f (victim, cap %.0f); contact begins %d "
                    "and %d; damage %.1f to the victim (of %.0f), %.1f to the attacker\n",
                    row.what, attacker.topSpeed, attacker.move->boostedMaxSpeed, victim.topSpeed,
                    victim.move->boostedMaxSpeed, attacker.contactBegins, victim.contactBegins, victim.Damage(),
                    victim.full, attacker.Damage());
        ASSERT_GT(attacker.contactBegins, 0) << "they met";
        EXPECT_GT(victim.Damage(), 0) << "the attacker's front hit";
        EXPECT_LE(attacker.topSpeed, attacker.move->boostedMaxSpeed + 0.3f);
        EXPECT_LE(victim.topSpeed, victim.move->boostedMaxSpeed + 0.3f);
        EXPECT_FALSE(victim.health->isDead);
        EXPECT_FALSE(attacker.health->isDead);
        EXPECT_EQ(attacker.contactBegins, 1) << "one collision, one contact";
        EXPECT_EQ(victim.contactBegins, 1);
    }
}
