// A car's health across real peers: the owner's buffered calls through the server, other
// peers' requests, late joiners.
#include "carnet/CarNetFixture.h"

using namespace vx;
using namespace vx::test;
using Vexbrum::CarHealth;
using Pair = std::pair<float, float>;

TEST_F(CarNet, HealthChangesWhenTheOwnersCallComesBackAndOtherPeersRequestsAreAppliedByTheOwner) {
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    const int32_t car = Spawn(a, {-10, 0.02f, -20}, 90);
    ASSERT_TRUE(Until([&] { return HealthEverywhere(car, kFullHealth); }));
    CarHealth* ha = Health(a, car);
    CarHealth* hb = Health(b, car);
    HealthLog la, lb;
    la.Attach(ha);
    lb.Attach(hb);

    // The owner's damage: predicted at once, applied only when it comes back from the server.
    // The owner holds its incoming messages, so the other peer applies it first.
    a.Do([&] {
        room::Network::SetMessageQueueRunning(false);
        EXPECT_FALSE(ha->ReduceHealth(40));
        EXPECT_EQ(la.reduced.back(), (Pair{110, 150}));
    });
    ASSERT_TRUE(Until([&] { return hb->Value() == 110; }));
    For(0.1);
    EXPECT_FLOAT_EQ(ha->Value(), kFullHealth) << "the owner's copy waits for its own call";
    a.Do([] { room::Network::SetMessageQueueRunning(true); });
    ASSERT_TRUE(Until([&] { return HealthEverywhere(car, 110); }));

    // A non-owner's request predicts at once on the requester; the owner applies it and the
    // requester's stored value changes only when the owner's call arrives.
    b.Do([&] {
        room::Network::SetMessageQueueRunning(false);
        EXPECT_FALSE(hb->ReduceHealth(30));
        EXPECT_EQ(lb.reduced.back(), (Pair{80, 150}));
        EXPECT_FLOAT_EQ(hb->Value(), 110);
    });
    ASSERT_TRUE(Until([&] { return ha->Value() == 80; }));
    For(0.1);
    EXPECT_FLOAT_EQ(hb->Value(), 110);
    b.Do([] { room::Network::SetMessageQueueRunning(true); });
    ASSERT_TRUE(Until([&] { return HealthEverywhere(car, 80); }));

    b.Do([&] { hb->AddHealth(100); });  // 80 + 100: over the maximum
    EXPECT_EQ(lb.added.back(), (Pair{150, 150})) << "never predicted above the maximum";
    ASSERT_TRUE(Until([&] { return HealthEverywhere(car, kFullHealth); }));

    // A predicted kill from the other peer: dead everywhere, one death per peer; later
    // requests and the owner's own heal change nothing.
    b.Do([&] { EXPECT_TRUE(hb->ReduceHealth(kFullHealth)); });
    ASSERT_TRUE(Until([&] { return ha->isDead && hb->isDead; }));
    b.Do([&] { hb->ReduceHealth(10); });
    a.Do([&] { ha->AddHealth(50); });
    For(0.3);
    for (CarHealth* h : {ha, hb}) {
        EXPECT_TRUE(h->isDead);
        EXPECT_EQ(h->Value(), 0.0f);
    }
    EXPECT_EQ(la.deaths, 1);
    EXPECT_EQ(lb.deaths, 1);
}

TEST_F(CarNet, ALateJoinerReplaysTheBufferedCallsInOrderAndDoesNotSeeADestroyedCar) {
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    const int32_t car = Spawn(a, {-10, 0.02f, -20}, 90);
    const int32_t gone = Spawn(a, {-10, 0.02f, 20}, 90);
    const int32_t dead = Spawn(b, {10, 0.02f, -20}, 270);
    ASSERT_TRUE(Until([&] {
        return HealthEverywhere(car, kFullHealth) && HealthEverywhere(gone, kFullHealth) &&
               HealthEverywhere(dead, kFullHealth);
    }));
    // Changes from both peers, each settled before the next, so the order is known. The heal
    // is clamped at the maximum, so replaying in another order would give another value.
    struct Step {
        NetPeer* from;
        bool heal;
        float amount;
        float after;
    };
    const Step steps[] = {{&a, false, 25, 125}, {&b, true, 40, 150}, {&b, false, 30, 120}, {&a, false, 5, 115},
                          {&b, true, 10, 125}};
    for (const Step& s : steps) {
        s.from->Do([&] {
            CarHealth* h = Health(*s.from, car);
            if (s.heal)
                h->AddHealth(s.amount);
            else
                h->ReduceHealth(s.amount);
        });
        ASSERT_TRUE(Until([&] { return HealthEverywhere(car, s.after); })) << "after " << s.after;
    }
    a.Do([&] { Health(a, dead)->ReduceHealth(kFullHealth); });  // a kill, asked of its owner
    a.Do([&] { Health(a, gone)->ReduceHealth(20); });
    ASSERT_TRUE(Until([&] { return Health(b, dead)->isDead && HealthEverywhere(gone, 130); }));
    a.Do([&] { EXPECT_TRUE(room::Network::Destroy(CarOf(a, gone))); });
    ASSERT_TRUE(Until([&] { return !CarOf(b, gone); }));

    LogCapture logs;
    NetPeer& c = Join("Cid");
    ASSERT_TRUE(Until([&] { return Health(c, car) && Health(c, dead) && Health(c, dead)->isDead; }));
    For(0.2);
    EXPECT_TRUE(HealthEverywhere(car, 125));
    CarHealth* deadCopy = Health(c, dead);
    EXPECT_TRUE(deadCopy->isDead);
    EXPECT_EQ(deadCopy->Value(), 0.0f);
    EXPECT_EQ(CarOf(c, gone), nullptr) << "a destroyed car is not rebuilt";
    c.Do([&] { EXPECT_FALSE(Part<room::NetworkView>(c, car)->IsMine()); });
    EXPECT_FALSE(logs.Has("unknown view")) << "the destroyed car's buffered calls left the room with it";
    EXPECT_FALSE(logs.Has("dropped")) << (logs.lines.empty() ? "" : logs.lines.front());

    // The late joiner's own requests count like anyone's.
    c.Do([&] { Health(c, car)->ReduceHealth(25); });
    ASSERT_TRUE(Until([&] { return HealthEverywhere(car, 100); }));
}
