// A computer-driven car across real peers: its scoreboard calls, a late joiner, and the new
// master taking it over when the old master leaves.
#include "car/CarController.h"
#include "car/CarScorer.h"
#include "carnet/CarNetFixture.h"
#include "core/Callback.h"
#include "core/GameMessages.h"
#include "core/VexMessaging.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"

using namespace vx;
using namespace vx::test;
using Vexbrum::CarController;
using Vexbrum::CarScorer;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessaging;

namespace {
// The global hub is one per process: each event is filed under the world it was heard in.
struct PeerAiEvents {
    std::map<engine::World*, std::vector<std::string>> added;
    std::map<engine::World*, std::vector<int>> scores;
    std::map<engine::World*, int> removed;
    Callback<int, std::string> onAdded{this, [this](int, std::string n) { added[engine::World::TryCurrent()].push_back(n); }};
    Callback<int, int> onScore{this, [this](int, int s) { scores[engine::World::TryCurrent()].push_back(s); }};
    Callback<int> onRemoved{this, [this](int) { ++removed[engine::World::TryCurrent()]; }};
    PeerAiEvents() {
        VexMessaging::AddGlobalEventListener(GameMessages::EventOnAIAdded, onAdded);
        VexMessaging::AddGlobalEventListener(GameMessages::EventOnAIScoreUpdated, onScore);
        VexMessaging::AddGlobalEventListener(GameMessages::EventOnAIRemoved, onRemoved);
    }
    ~PeerAiEvents() {
        VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnAIAdded, onAdded);
        VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnAIScoreUpdated, onScore);
        VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnAIRemoved, onRemoved);
    }
    int LastScore(NetPeer& p) {
        auto& v = scores[&p.world];
        return v.empty() ? -1 : v.back();
    }
};
// The master makes a room-owned car at the far end of the arena; its view id, 0 on failure.
int32_t MakeRoomCar(NetPeer& master) {
    return master.Do([] {
        engine::GameObject* car = room::Network::InstantiateRoomObject(kCarTemplate, {0, 0.02f, -15}, engine::math::Euler(0, 0, 0));
        return car ? car->GetComponent<room::NetworkView>()->viewId : 0;
    });
}
}  // namespace

TEST_F(CarNet, AutoPilotCarIsListedEverywhereAndTheNewMasterTakesItOver) {
    PeerAiEvents ev;
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    const int32_t target = Spawn(b, {10, 0.02f, 15}, 0);
    const int32_t ai = MakeRoomCar(a);
    ASSERT_NE(ai, 0);
    ASSERT_TRUE(Until([&] { return CarOf(a, target) && CarOf(b, ai); }));
    a.Do([&] { Part<CarController>(a, ai)->SetAutoPilot("Bolt", Targeting(a, target)); });
    ASSERT_TRUE(Until([&] { return ev.added[&a.world].size() == 1 && ev.added[&b.world].size() == 1; }));
    EXPECT_EQ(ev.added[&b.world][0], "Bolt");
    // The copy keeps its owner-only parts, switched off, for a later take-over.
    ASSERT_NE(Part<CarScorer>(b, ai), nullptr);
    EXPECT_FALSE(Part<CarScorer>(b, ai)->IsEnabled());
    EXPECT_FALSE(Part<CarController>(b, ai)->IsAutoPilotRunning());

    a.Do([&] { Part<CarScorer>(a, ai)->AddPoints(100, 20); });
    ASSERT_TRUE(Until([&] { return ev.LastScore(b) == 100; }));

    // A late joiner lists the car (buffered) and gets its score from the driving peer.
    NetPeer& c = Join("Cid");
    ASSERT_TRUE(Until([&] { return ev.added[&c.world].size() == 1 && ev.LastScore(c) == 100; }));

    // The master leaves; the room-owned car passes to Ben, who takes it over.
    a.Do([] { room::Network::LeaveRoom(); });
    ASSERT_TRUE(Until([&] { return b.Do([] { return room::Network::IsMasterClient(); }); }));
    const engine::Vector3 start = b.Do([&] { return CarOf(b, ai)->transform().position(); });
    b.Do([&] { Part<CarController>(b, ai)->TakeOverAutoPilot(Targeting(b, target)); });
    b.Do([&] {
        EXPECT_TRUE(Part<CarController>(b, ai)->IsAutoPilotRunning());
        EXPECT_TRUE(Part<CarScorer>(b, ai)->IsEnabled());
        EXPECT_EQ(Part<CarScorer>(b, ai)->Score(), 100);  // carries on from the last total
        EXPECT_FALSE(Part<engine::Rigidbody>(b, ai)->isKinematic);
        EXPECT_NE(Part<engine::NavMeshAgent>(b, ai), nullptr);
    });
    // It drives on Ben's peer, and Cid's copy follows the stream.
    ASSERT_TRUE(Until([&] {
        return b.Do([&] { return glm::distance(CarOf(b, ai)->transform().position(), start) > 3; }) &&
               c.Do([&] { return glm::distance(CarOf(c, ai)->transform().position(), start) > 2; });
    }, 10));
    b.Do([&] { Part<CarScorer>(b, ai)->AddPoints(50, 10); });
    ASSERT_TRUE(Until([&] { return ev.LastScore(c) == 150; }));
    EXPECT_EQ(ev.added[&b.world].size(), 1u);  // not announced again
    EXPECT_EQ(ev.added[&c.world].size(), 1u);

    // Its end reaches everyone once.
    b.Do([&] { room::Network::Destroy(CarOf(b, ai)); });
    ASSERT_TRUE(Until([&] { return ev.removed[&b.world] == 1 && ev.removed[&c.world] == 1; }));
    For(0.2);
    EXPECT_EQ(ev.removed[&c.world], 1);
}

// A player who joins while the master's process hangs (it is still in the room, so nobody else
// answers for the car) hears the score from the new master once it takes over.
TEST_F(CarNet, APlayerWhoJoinedWhileTheMasterHungGetsTheScoreFromTheNewMaster) {
    PeerAiEvents ev;
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    const int32_t target = Spawn(b, {10, 0.02f, 15}, 0);
    const int32_t ai = MakeRoomCar(a);
    ASSERT_NE(ai, 0);
    ASSERT_TRUE(Until([&] { return CarOf(a, target) && CarOf(b, ai); }));
    a.Do([&] { Part<CarController>(a, ai)->SetAutoPilot("Bolt", Targeting(a, target)); });
    a.Do([&] { Part<CarScorer>(a, ai)->AddPoints(100, 20); });
    ASSERT_TRUE(Until([&] { return ev.LastScore(b) == 100; }));

    a.hung = true;
    NetPeer& c = Join("Cid");
    ASSERT_TRUE(Until([&] { return ev.added[&c.world].size() == 1; }));
    For(0.3);
    EXPECT_EQ(ev.LastScore(c), -1) << "no one but the hung master could have told it";

    a.Do([] { room::Network::Disconnect(); });  // gone without a word
    ASSERT_TRUE(Until([&] { return b.Do([] { return room::Network::IsMasterClient(); }); }));
    b.Do([&] { Part<CarController>(b, ai)->TakeOverAutoPilot(Targeting(b, target)); });
    ASSERT_TRUE(Until([&] { return !ev.scores[&c.world].empty(); }));
    EXPECT_EQ(ev.scores[&c.world].front(), 100) << "told at the take-over, not at the car's next points";
}
