// Several peers, each in a World of its own, against an in-process room server on loopback:
// the room layer as the match uses it.
#include <gtest/gtest.h>

#include "engine/Resources.h"
#include "support/NetProbe.h"
#include "net/NetworkMessageDispatcher.h"

using namespace vx;
using namespace vx::room;
using test::NetPeer;
using test::NetProbe;

namespace {

// One server and one asset directory per test, with the peers added by Join. Tests act on a peer
// through its Do and let messages travel by stepping the peers, so an effect on another peer is
// awaited with Until before it is checked.
class RoomGame : public ::testing::Test {
protected:
    test::TempAssets assets;
    test::LoopbackServer server;
    std::vector<std::unique_ptr<NetPeer>> peers;

    void SetUp() override {
        ASSERT_TRUE(server.started);
        engine::Resources::Clear();
        test::WriteNetTemplates(assets);
    }
    // Runs before the fixture's members are destroyed, so the server and the assets outlive every
    // peer.
    void TearDown() override {
        while (!peers.empty()) peers.pop_back();  // worlds end newest first
    }
    std::vector<NetPeer*> All() {
        std::vector<NetPeer*> out;
        for (auto& p : peers) out.push_back(p.get());
        return out;
    }
    // All() is collected anew on each call, so a peer that has just joined is stepped too. The
    // peers are held by unique_ptr, which keeps the references returned by Join valid while the
    // vector grows.
    bool Until(const std::function<bool()>& done, double seconds = 5) { return test::StepPeersUntil(All(), done, seconds); }

    // A connected peer that created (the first) or joined the room.
    NetPeer& Join(const std::string& nickname) {
        // Must be read before push_back, after which the list is never empty and nobody would
        // create the room.
        const bool create = peers.empty();
        peers.push_back(std::make_unique<NetPeer>(nickname));
        NetPeer& p = *peers.back();
        p.Listener();
        p.Do([&] {
            Network::SetServerAddress("127.0.0.1", server.Port());
            Network::ConnectUsingSettings("test-1");
        });
        EXPECT_TRUE(Until([&] { return p.Do([] { return Network::IsConnected(); }); })) << nickname << " connects";
        // The server belongs to this test alone and only the first peer creates a room, so a
        // random join can only land in that one. Until has to see the connection first, because
        // both calls need it.
        p.Do([&] { return create ? Network::CreateRoom(8) : Network::JoinRandomRoom(); });
        EXPECT_TRUE(Until([&] { return p.Do([] { return Network::InRoom(); }); })) << nickname << " is in the room";
        // Everyone already there sees the newcomer.
        EXPECT_TRUE(Until([&] {
            // With a third joiner, all three peers must report 3. Tests can therefore send right
            // after Join without a peer that has yet to learn of the newcomer.
            for (auto& q : peers)
                if (q->Do([] { return Network::GetRoomPlayerCount(); }) != static_cast<int>(peers.size())) return false;
            return true;
        }));
        return p;
    }
};

// Three peers each send ten calls on one shared object. The test does not prescribe an order; it
// requires that all three logs hold the same one.
TEST_F(RoomGame, ViaServerCallsRunInOneOrderOnEveryPeerAndWrongTypesAreDroppedEverywhere) {
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    NetPeer& c = Join("Cid");
    int32_t id = 0;
    a.Do([&] {
        engine::GameObject* go = Network::InstantiateRoomObject("Probe", {0, 0, 0}, engine::math::Identity());
        // ASSERT inside a lambda leaves only the lambda, so the test itself goes on to the Until
        // below.
        ASSERT_NE(go, nullptr);
        id = go->GetComponent<NetworkView>()->viewId;
    });
    // The loop below dereferences ProbeOfView on Ben and Cid, so their copies have to exist first.
    ASSERT_TRUE(Until([&] { return b.ProbeOfView(id) && c.ProbeOfView(id); }));
    test::LogCapture logs;
    std::vector<NetPeer*> senders{&a, &b, &c};
    for (int round = 0; round < 10; ++round) {
        // The argument s * 100 + round makes every call distinct: Ann sends 0 to 9, Ben 100 to 109
        // and Cid 200 to 209. A swap between any two of them shows up in the logs.
        for (size_t s = 0; s < senders.size(); ++s) {
            senders[s]->Do([&] {
                auto* view = senders[s]->ProbeOfView(id)->GetComponent<NetworkView>();
                // Only the controller of the room's object (the master) may buffer calls on it.
                view->RemoteCall("Add", s == 0 ? RpcTarget::AllBufferedViaServer : RpcTarget::AllViaServer,
                                 static_cast<int32_t>(s * 100 + round));
                if (round == 5 && s == 1) view->RemoteCall("Heal", RpcTarget::AllViaServer, int32_t{7});  // wrong type
            });
        }
        // Ann steps after rounds 0, 3, 6 and 9, Ben after 1, 4 and 7, Cid after 2, 5 and 8.
        senders[round % 3]->Step();  // senders pump at different moments
    }
    // 10 rounds of 3 senders make 30 entries. The wait accepts more than 30, and the short
    // stepping after it gives a surplus entry time to arrive before the exact count is checked.
    ASSERT_TRUE(Until([&] {
        for (NetPeer* p : senders)
            if (p->ProbeOfView(id)->log.size() < 30) return false;
        return true;
    }));
    test::StepPeersFor(All(), 0.1);
    const auto& order = a.ProbeOfView(id)->log;
    EXPECT_EQ(order.size(), 30u) << "the wrong-typed call ran nowhere";
    EXPECT_EQ(b.ProbeOfView(id)->log, order);
    EXPECT_EQ(c.ProbeOfView(id)->log, order);
    // The text names view 1, so it also relies on the room object, the first one made in this
    // room, having received that id.
    EXPECT_TRUE(logs.Has("Heal(int32) on view 1")) << "logged on the receivers";
    for (NetPeer* p : senders) EXPECT_EQ(p->ProbeOfView(id)->hp, 100.0f);
}

// Ann builds up state before Ben joins; Ben must reach it from the instantiation and the buffered
// calls alone.
TEST_F(RoomGame, ALateJoinerBuildsTheObjectsAndReplaysTheBufferedCallsToTheSameState) {
    NetPeer& a = Join("Ann");
    int32_t car = 0, gone = 0;
    a.Do([&] {
        engine::GameObject* go = Network::Instantiate("TwoViews", {1, 0, 2}, engine::math::Euler(0, 90, 0), 0, Value("red"));
        ASSERT_NE(go, nullptr);
        car = go->GetComponent<NetworkView>()->viewId;
        auto* view = go->GetComponent<NetworkView>();
        view->RemoteCall("Heal", RpcTarget::AllBufferedViaServer, -10.0f);
        view->RemoteCall("Add", RpcTarget::All, int32_t{1});  // a moment, not buffered
        view->RemoteCall("Heal", RpcTarget::AllBufferedViaServer, -5.0f);
        view->RemoteCall("Name", RpcTarget::AllBuffered, std::string("Ann"));
        // This object is created, given a buffered call and destroyed before Ben arrives, so
        // neither it nor its call may reach him.
        engine::GameObject* temp = Network::Instantiate("Probe", {}, engine::math::Identity());
        gone = temp->GetComponent<NetworkView>()->viewId;
        temp->GetComponent<NetworkView>()->RemoteCall("Heal", RpcTarget::AllBufferedViaServer, 1.0f);
        EXPECT_TRUE(Network::Destroy(temp));
    });
    // Both heals go through the server, so 100 - 10 - 5 = 85 on Ann shows that they have come back
    // from it before Ben joins.
    ASSERT_TRUE(Until([&] { return a.ProbeOfView(car)->hp == 85.0f; }));
    NetPeer& b = Join("Ben");
    ASSERT_TRUE(Until([&] { return b.ProbeOfView(car) && b.ProbeOfView(car)->log.size() >= 3; }));
    test::StepPeersFor(All(), 0.1);
    NetProbe* copy = b.ProbeOfView(car);
    EXPECT_EQ(copy->hp, a.ProbeOfView(car)->hp);
    // Add is missing because it was sent to All without buffering. The other three keep the order
    // in which Ann called them, although Name used a different buffered target.
    EXPECT_EQ(copy->log, (std::vector<std::string>{"Heal -10", "Heal -5", "Name Ann"}));
    EXPECT_EQ(copy->events, (std::vector<std::string>{"instantiated by 1"}));
    EXPECT_EQ(b.ProbeOfView(gone), nullptr) << "a destroyed object is not rebuilt";
    b.Do([&] {
        auto* view = copy->GetComponent<NetworkView>();
        EXPECT_FALSE(view->IsMine());
        EXPECT_EQ(view->GetOwnerActor(), 1);
        EXPECT_EQ(view->GetInstantiationData(), Value("red"));
        EXPECT_NEAR(engine::math::Heading(copy->transform().rotation()), 90.0f, 0.01f);
        // TwoViews carries a second view on a child, and one Instantiate numbers them
        // consecutively: car, then car + 1.
        EXPECT_NE(b.ProbeOfView(car + 1), nullptr) << "the child view has the next id";
    });
}

// Ann makes one object for the room and one of her own. After she leaves, the first must pass to
// Ben as the new master and the second must vanish.
TEST_F(RoomGame, WhenTheMasterLeavesRoomOwnedViewsMoveAndItsOwnObjectsGo) {
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    int32_t shared = 0, own = 0;
    a.Do([&] {
        shared = Network::InstantiateRoomObject("Probe", {}, engine::math::Identity())->GetComponent<NetworkView>()->viewId;
        own = Network::Instantiate("Probe", {}, engine::math::Identity())->GetComponent<NetworkView>()->viewId;
    });
    b.Do([&] { EXPECT_EQ(Network::InstantiateRoomObject("Probe", {}, engine::math::Identity()), nullptr) << "master only"; });
    ASSERT_TRUE(Until([&] { return b.ProbeOfView(shared) && b.ProbeOfView(own); }));
    // Checked before the handover, so that IsMine being true afterwards proves a change.
    b.Do([&] { EXPECT_FALSE(b.ProbeOfView(shared)->GetComponent<NetworkView>()->IsMine()); });
    a.Do([] { Network::LeaveRoom(); });
    ASSERT_TRUE(Until([&] { return b.Do([] { return Network::IsMasterClient(); }); }));
    // Becoming master and losing Ann's object are separate effects, so Ben is stepped a little
    // longer before both are checked.
    test::StepPeersFor(All(), 0.1);
    b.Do([&] {
        ASSERT_NE(b.ProbeOfView(shared), nullptr);
        EXPECT_TRUE(b.ProbeOfView(shared)->GetComponent<NetworkView>()->IsMine());
        EXPECT_EQ(b.ProbeOfView(own), nullptr) << "the leaver's object is destroyed";
    });
    const auto& events = b.Listener()->events;
    EXPECT_NE(std::find(events.begin(), events.end(), "player- Ann"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "master Ben"), events.end());
    a.Do([&] { EXPECT_EQ(a.ProbeOfView(shared), nullptr) << "the leaver's copies go with the room"; });
}

TEST_F(RoomGame, OwnersStreamTheirStateAndEveryPeerSeesThePlayersAndTheirProperties) {
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    int32_t id = 0;
    a.Do([&] {
        engine::GameObject* go = Network::Instantiate("Probe", {}, engine::math::Identity());
        id = go->GetComponent<NetworkView>()->viewId;
        go->transform().SetPosition({5, 0, 1});
        // Position and hp are set directly, with no remote call, so Ben can learn them only from
        // the stream.
        go->GetComponent<NetProbe>()->hp = 40;
        Network::SetLocalPlayerProperties({{TableKey("score"), Value(int32_t{12})}});
    });
    ASSERT_TRUE(Until([&] { return b.ProbeOfView(id) && b.ProbeOfView(id)->streamsRead > 0; }));
    EXPECT_EQ(b.ProbeOfView(id)->streamed, engine::Vector3(5, 0, 1));
    EXPECT_EQ(b.ProbeOfView(id)->hp, 40.0f);
    // Properties do not travel in the object's stream, so they need a wait of their own. Actor 1
    // is Ann, the first to join.
    ASSERT_TRUE(Until([&] {
        auto ann = b.Do([] { return Network::FindPlayer(1); });
        return ann && ann->FindProperty("score");
    }));
    b.Do([&] {
        auto players = Network::GetPlayerList();
        ASSERT_EQ(players.size(), 2u);
        EXPECT_EQ(players[0].nickname, "Ann");
        EXPECT_TRUE(players[0].isMaster);
        EXPECT_EQ(*players[0].FindProperty("score"), Value(int32_t{12}));
        EXPECT_EQ(players[1].nickname, "Ben");
        EXPECT_TRUE(players[1].isLocal);
        EXPECT_EQ(Network::GetOtherPlayers().size(), 1u);
    });
    // The stream rate: about 20 a second of game time.
    const int before = b.ProbeOfView(id)->streamsRead;
    // Sixty steps make one second, so a step is 1/60 s of game time. The 1 ms sleep gives the
    // loopback packets real time to arrive.
    for (int i = 0; i < 60; ++i) {  // one second of game time on each peer
        for (NetPeer* p : All()) p->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Only Ben is stepped here: he takes in what is still on the way while Ann sends nothing new.
    // The band of 15 to 25 then allows 5 either side of the nominal 20.
    test::StepPeersFor({&b}, 0.05);
    const int got = b.ProbeOfView(id)->streamsRead - before;
    EXPECT_GE(got, 15);
    EXPECT_LE(got, 25);
    // Room time agrees across peers within a few milliseconds.
    const double ta = a.Do([] { return Network::Time(); });
    const double tb = b.Do([] { return Network::Time(); });
    EXPECT_NEAR(ta, tb, 0.02);
}

TEST_F(RoomGame, RelayEventsReachTheOthersOnceAndCachedOnesReachALaterJoiner) {
    using namespace VexScripts::Networking;
    NetPeer& a = Join("Ann");
    NetPeer& b = Join("Ben");
    // The relay's hub is process-wide: each arrival is told apart by the world it runs in.
    std::vector<std::pair<engine::World*, std::string>> heard;
    int key = 0;
    // The handler captures heard by reference while the hub outlives this test, which is why it is
    // removed again at the end.
    NetworkMessageCallback handler(&key, [&](const NetworkMessage& m) {
        heard.emplace_back(engine::World::TryCurrent(), m.EventName() + " " + m.eventValueJson + " from " +
                                                             (m.Sender() ? m.Sender()->nickname : "?"));
    });
    for (const char* name : {"Relay.Ping", "Relay.Kept"}) NetworkMessageDispatcher::AddNetworkEventListener(name, handler);
    a.Do([] {
        NetworkMessageDispatcher::SendNetworkEvent("Relay.Ping", false, false);
        // Relay.Kept is sent with true as its last argument, where Relay.Ping has false; this is
        // what makes it cached.
        NetworkMessageDispatcher::SendNetworkEvent("Relay.Kept", int32_t{5}, false, true);
    });
    ASSERT_TRUE(Until([&] { return heard.size() >= 2; }));
    test::StepPeersFor(All(), 0.1);
    // Ann's own world is absent, since a sender does not hear its own event. The double space
    // after Relay.Ping comes from its empty value.
    EXPECT_EQ(heard, (std::vector<std::pair<engine::World*, std::string>>{{&b.world, "Relay.Ping  from Ann"},
                                                                          {&b.world, "Relay.Kept 5 from Ann"}}));
    // Cleared before Cid joins, so the list then holds only what his arrival causes. An entry for
    // Ben's world would mean that the cached event had been delivered to him twice.
    heard.clear();
    NetPeer& c = Join("Cid");
    ASSERT_TRUE(Until([&] { return !heard.empty(); }));
    test::StepPeersFor(All(), 0.1);
    EXPECT_EQ(heard, (std::vector<std::pair<engine::World*, std::string>>{{&c.world, "Relay.Kept 5 from Ann"}}))
        << "only the cached event is replayed";
    for (const char* name : {"Relay.Ping", "Relay.Kept"}) NetworkMessageDispatcher::RemoveNetworkEventListener(name, handler);
}

}  // namespace
