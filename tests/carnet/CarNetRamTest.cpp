// Rams between two peers' cars: each hit is judged on the attacker's peer from its own speed
// against the copy it sees there, and lands on the victim's health on every peer.
#include "car/CarDamageInflictor.h"
#include "car/CarScorer.h"
#include "carnet/CarNetFixture.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

using namespace vx;
using namespace vx::test;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;
using Vexbrum::CarDamageInflictor;
using Vexbrum::CarMovement;

namespace {
// The speed at which the owner's car met another car on its own peer, as its damage
// inflictor judges it (-1: no contact yet).
struct FirstContact {
    float speed = -1;
    void Watch(NetPeer& p, engine::GameObject* car) {
        p.Do([&] {
            VexMessagingExtensions::AddEventListener(
                car, GameMessages::EventOnCarContactPlayerEnter,
                Callback<engine::Collision>(this, [this](const engine::Collision& c) {
                    if (speed < 0) speed = CarDamageInflictor::ImpactSpeed(c);
                }));
        });
    }
};
float RamDamage(float speed) { return 20 + (speed - 5) * 5; }  // the template's base damage and speed requirement
}  // namespace

TEST_F(CarNet, AFrontalRamDamagesTheVictimOnEveryPeerAndARearContactDealsNothing) {
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    const struct {
        const char* what;
        float victimHeading;
        bool victimDrives;
        bool attackerHit;  // the victim's front met the attacker's too
    } rows[] = {
        {"head-on, both driving", 270, true, true},
        {"from behind, the victim parked", 90, false, false},
    };
    float z = -20;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int32_t attacker = Spawn(a, {-12, 0.02f, z}, 90);
        const int32_t victim = Spawn(b, {6, 0.02f, z}, row.victimHeading);
        z += 40;
        // The copies have arrived and stand where their owners' cars stand.
        ASSERT_TRUE(Until([&] {
            if (!HealthEverywhere(attacker, kFullHealth) || !HealthEverywhere(victim, kFullHealth)) return false;
            for (int32_t id : {attacker, victim}) {
                const engine::Vector3 owner = CarOf(id == attacker ? a : b, id)->transform().position();
                const engine::Vector3 copy = CarOf(id == attacker ? b : a, id)->transform().position();
                if (glm::distance(owner, copy) > 0.05f) return false;
            }
            return true;
        }));
        if (!row.victimDrives) {
            // The parked victim's own speed is below the requirement anyway; with the
            // requirement lifted only the hostility test stands between its rear and a hit.
            b.Do([&] { Part<CarDamageInflictor>(b, victim)->speedValueRequirement = 0; });
        }
        FirstContact attackerContact, victimContact;
        attackerContact.Watch(a, CarOf(a, attacker));
        victimContact.Watch(b, CarOf(b, victim));
        Drive(a, attacker, true);
        if (row.victimDrives) Drive(b, victim, true);
        ASSERT_TRUE(Until([&] { return attackerContact.speed >= 0 && victimContact.speed >= 0; }, 6))
            << "both owners' cars met the other car on their own peer";
        Drive(a, attacker, false);
        Drive(b, victim, false);
        For(1.0);  // every call has been to the owner and back
        // Judged at the speed it came in with (top speed, 12 m/s), not the one left after the
        // solver stopped it against a copy it cannot move.
        ASSERT_GT(attackerContact.speed, 11.0f);
        EXPECT_TRUE(HealthEverywhere(victim, kFullHealth - RamDamage(attackerContact.speed)));
        if (row.attackerHit) {
            ASSERT_GT(victimContact.speed, 11.0f);
            EXPECT_TRUE(HealthEverywhere(attacker, kFullHealth - RamDamage(victimContact.speed)));
        } else {
            EXPECT_TRUE(HealthEverywhere(attacker, kFullHealth)) << "the rammed car's rear deals nothing";
            // Shoved along the attacker's heading where it is simulated, and so on every peer.
            for (NetPeer* p : All()) EXPECT_GT(CarOf(*p, victim)->transform().position().x, 7.0f) << p->nickname;
        }
        // The hit damaged without killing: the attacker's scorer, on its own peer, counted it.
        a.Do([&] { EXPECT_EQ(Part<Vexbrum::CarScorer>(a, attacker)->Score(), 100); });
        a.Do([&] { room::Network::Destroy(CarOf(a, attacker)); });
        b.Do([&] { room::Network::Destroy(CarOf(b, victim)); });
        ASSERT_TRUE(Until([&] { return !CarOf(a, victim) && !CarOf(b, attacker); }));
    }
}
