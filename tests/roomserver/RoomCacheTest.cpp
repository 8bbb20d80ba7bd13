// [RoomServer][Order][Cache] several clients against an in-process server on loopback.
#include <gtest/gtest.h>

#include <algorithm>

#include "RoomTestSupport.h"

using namespace vx::room;
using namespace vx::room::test;

namespace {

// Ids handed out to players start at actor * kViewIdsPerActor + 1, so 7 lies below the range of
// actor 1 and cannot collide with an instantiated object.
constexpr int32_t kSceneView = 7;  // a view placed in the scene: room-owned

// Renders each recorded call as one line of method, arguments and sender, so that two peers' whole
// histories can be compared with a single ==. An empty method keeps every call. The server time is
// left out of the text; the order test checks it separately.
std::vector<std::string> Calls(const RecordingListener& l, const std::string& method = "") {
    std::vector<std::string> out;
    for (const auto& c : l.calls)
        if (method.empty() || c.method == method) out.push_back(c.method + " " + Value(c.args).ToString() + " from " + std::to_string(c.sender));
    return out;
}

}  // namespace

TEST(RoomServerOrder, ViaServerCallsRunInTheSameOrderOnEveryPeer) {
    RoomServerFixture f;
    std::vector<TestClient*> peers{&f.InRoom("A", true)};
    for (const char* n : {"B", "C", "D"}) peers.push_back(&f.InRoom(n, false));
    for (TestClient* p : peers) ASSERT_EQ(p->client.GetPlayers().size(), 4u);

    constexpr int kRounds = 40;
    for (int i = 0; i < kRounds; ++i) {
        // The first peer alternates between the two targets, 20 calls of each, so the common order
        // also has to hold between buffered and unbuffered calls.
        for (size_t p = 0; p < peers.size(); ++p) {
            // Only the scene view's controller, the master, may buffer calls on it.
            RpcTarget t = (i % 2 == 0 && p == 0) ? RpcTarget::AllBufferedViaServer : RpcTarget::AllViaServer;
            ASSERT_TRUE(peers[p]->client.RemoteCall(kSceneView, "Tick", t, {Value(int32_t(i)), Value(int32_t(p))}));
            // Uneven pumping, so that the sends of different peers interleave differently.
            if ((i + p) % 3 == 0) peers[p]->client.Service();
        }
        f.PumpFor(0.001);
    }
    ASSERT_TRUE(f.PumpUntil([&] {
        // Both targets include the sender, so each peer records its own 40 calls as well as the
        // 120 of the other three: 160 in all.
        return std::all_of(peers.begin(), peers.end(), [](TestClient* p) { return p->events.calls.size() == 4 * kRounds; });
    }));
    std::vector<std::string> reference = Calls(peers[0]->events);
    for (TestClient* p : peers) EXPECT_EQ(Calls(p->events), reference);
    // Each peer's own calls came back to it through the server, in the order it sent them.
    for (size_t p = 0; p < peers.size(); ++p) {
        // The first argument is the round, so one sender's calls must read 0, 1, 2 and so on.
        // Ending at 40 also rules out a lost or repeated call. Looking at the first peer's history
        // is enough, since the histories were just compared with each other.
        int expected = 0;
        for (const auto& c : peers[0]->events.calls) {
            if (c.sender != peers[p]->client.GetLocalActor()) continue;
            EXPECT_EQ(*c.args[0].Get<int32_t>(), expected++);
        }
        EXPECT_EQ(expected, kRounds);
    }
    // Server time stamps never go backwards along the order.
    for (size_t i = 1; i < peers[1]->events.calls.size(); ++i)
        EXPECT_LE(peers[1]->events.calls[i - 1].serverTime, peers[1]->events.calls[i].serverTime);
}

// Measures when a batch leaves, not just what it holds. One call from A alone has to stay on the
// server; a call from B, the only other player, has to release both well before the hold could
// have run out.
TEST(RoomServerOrder, ABatchWaitsForItsHoldUntilTheWholeRoomHasBeenHeard) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.holdsFollowLoad = false;  // the busy holds, whatever the load
    config.busySendIntervalMs = 400;
    config.busyStreamHoldMs = 400;
    RoomServerFixture f(config);
    TestClient& a = f.InRoom("A", true);
    TestClient& b = f.InRoom("B", false);
    ASSERT_TRUE(f.PumpUntil([&] { return a.client.GetPlayers().size() == 2; }));
    // 0.45 s is longer than the 400 ms holds set above. Without this wait, First could leave
    // together with something still queued from the joins, and the check that it is being held
    // would fail.
    f.PumpFor(0.45);  // whatever the joins queued has left
    a.client.RemoteCall(kSceneView, "First", RpcTarget::AllViaServer, {});
    f.PumpFor(0.15);
    EXPECT_TRUE(b.events.Lines("rpc First").empty()) << "only A has been heard: the batch waits for its hold";
    // B's call completes the room's tick: both calls leave at once, not after the hold.
    const auto sent = std::chrono::steady_clock::now();
    b.client.RemoteCall(kSceneView, "Second", RpcTarget::AllViaServer, {});
    ASSERT_TRUE(f.PumpUntil([&] {
        return a.events.Lines("rpc ").size() == 2 && b.events.Lines("rpc ").size() == 2;
    }));
    // First was called about 0.15 s before `sent`, so a 400 ms hold counted from it would still
    // have about 0.25 s to run. Arrival within 0.2 s therefore means the batch was released early
    // and did not simply expire.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count(), 0.2);
    EXPECT_EQ(a.events.Lines("rpc "), b.events.Lines("rpc "));
}

// Two players build up state with a mixture of buffered and unbuffered calls, then a third joins
// and its log is compared line by line. The replay has to keep the order across senders and
// objects, not only within one object.
TEST(RoomServerCache, LateJoinerGetsInstantiationsAndBufferedCallsInSendOrder) {
    RoomServerFixture f;
    TestClient& a = f.InRoom("A", true);
    TestClient& b = f.InRoom("B", false);
    std::vector<int32_t> carA = a.client.Instantiate("CarRed", {1, 0, 2}, {}, Value(Table{{TableKey{std::string("nick")}, Value("A")}}));
    ASSERT_EQ(carA.size(), 1u);
    EXPECT_EQ(carA[0], a.client.GetLocalActor() * kViewIdsPerActor + 1);
    a.client.RemoteCall(carA[0], "OnInitHealth", RpcTarget::AllBufferedViaServer, {Value(100.0f)});
    a.client.RemoteCall(carA[0], "OnUpdateNicknameDisplay", RpcTarget::AllBufferedViaServer, {Value("A")});
    a.client.Service();
    std::vector<int32_t> carB = b.client.Instantiate("CarBlue", {}, {});
    b.client.RemoteCall(carB[0], "OnInitHealth", RpcTarget::AllBuffered, {Value(80.0f)});
    b.client.Service();
    // The expected replay has CarBlue and its call ahead of OnReduceHealth, so both have to reach
    // the server before A sends that call. Without the pump, the order between the two connections
    // would be left open.
    f.PumpFor(0.02);
    a.client.RemoteCall(carA[0], "OnReduceHealth", RpcTarget::AllBufferedViaServer, {Value(12.5f)});
    a.client.RemoteCall(kSceneView, "OnRecordSpawnIndex", RpcTarget::All, {Value(int32_t{3})});  // not buffered
    a.client.RemoteCall(kSceneView, "OnDestroyed", RpcTarget::OthersBuffered, {});
    a.client.RemoteCall(carA[0], "OnReduceHealth", RpcTarget::AllBufferedViaServer, {Value(7.5f)});
    a.client.Service();
    f.PumpFor(0.05);

    TestClient& c = f.InRoom("C", false);
    // Six calls were buffered: two OnInitHealth, one OnUpdateNicknameDisplay, two OnReduceHealth
    // and one OnDestroyed. The pump after this gives a wrongly replayed seventh time to show up.
    ASSERT_TRUE(f.PumpUntil([&] { return c.events.calls.size() >= 6; }));
    f.PumpFor(0.05);
    std::vector<std::string> expected = {
        "connected",
        "joined",
        "instantiate CarRed " + std::to_string(carA[0]) + " owner 1",
        "rpc OnInitHealth " + std::to_string(carA[0]) + " [100f] from 1",
        "rpc OnUpdateNicknameDisplay " + std::to_string(carA[0]) + " [\"A\"] from 1",
        "instantiate CarBlue " + std::to_string(carB[0]) + " owner 2",
        "rpc OnInitHealth " + std::to_string(carB[0]) + " [80f] from 2",
        "rpc OnReduceHealth " + std::to_string(carA[0]) + " [12.5f] from 1",
        "rpc OnDestroyed 7 [] from 1",
        "rpc OnReduceHealth " + std::to_string(carA[0]) + " [7.5f] from 1",
    };
    // Compares only the first ten lines. The min keeps the range inside a shorter log, which then
    // fails the comparison instead of being read past its end.
    std::vector<std::string> got(c.events.log.begin(), c.events.log.begin() + std::min(c.events.log.size(), expected.size()));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(c.events.Lines("rpc OnRecordSpawnIndex").empty()) << "a call that was not buffered was replayed";
    ASSERT_EQ(c.events.instantiations.size(), 2u);
    EXPECT_EQ(c.events.instantiations[0].data, Value(Table{{TableKey{std::string("nick")}, Value("A")}}));
    EXPECT_EQ(c.events.instantiations[0].position, (Vec3{1, 0, 2}));
    EXPECT_EQ(c.client.GetViewOwner(carA[0]), 1);
    EXPECT_FALSE(c.client.IsMine(carA[0]));

    // Live traffic follows the cache.
    a.client.RemoteCall(carA[0], "OnAddHealth", RpcTarget::AllBufferedViaServer, {Value(5.0f)});
    ASSERT_TRUE(f.PumpUntil([&] { return !c.events.Lines("rpc OnAddHealth").empty(); }));
    // rfind with position 0 is a test for a prefix. The live call has to be the last line of the
    // log, with nothing of the cache delivered after it.
    EXPECT_EQ(c.events.log.back().rfind("rpc OnAddHealth", 0), 0u);
}

// Covers the ways state can fail to reach the cache or drop out of it: a refused call, a destroyed
// object and a player who leaves. The last joiner's complete log then shows what is left.
TEST(RoomServerCache, DestroyedObjectsAndLeaversLeaveNothingToReplay) {
    RoomServerFixture f;
    TestClient& a = f.InRoom("A", true);
    TestClient& b = f.InRoom("B", false);
    // at(0) throws if the object was refused and the list is empty, so the test stops here and
    // does not go on with a meaningless id.
    int32_t gone = a.client.Instantiate("Crate", {}, {}).at(0);
    int32_t kept = a.client.Instantiate("Crate", {}, {}).at(0);
    int32_t bCar = b.client.Instantiate("CarBlue", {}, {}).at(0);
    a.client.RemoteCall(gone, "OnInitHealth", RpcTarget::AllBufferedViaServer, {Value(1.0f)});
    a.client.RemoteCall(kept, "OnInitHealth", RpcTarget::AllBufferedViaServer, {Value(2.0f)});
    b.client.RemoteCall(bCar, "OnInitHealth", RpcTarget::AllBufferedViaServer, {Value(3.0f)});
    b.client.RemoteCall(kept, "OnReduceHealth", RpcTarget::AllBufferedViaServer, {Value(0.5f)});  // on another's object
    ASSERT_TRUE(f.PumpUntil([&] { return !b.events.errors.empty(); }));
    EXPECT_EQ(b.events.errors.front(), std::make_pair(OpCode::RemoteCall, ErrorCode::NotAllowed))
        << "a buffered call is lasting state: only the object's controller sends one";
    // The error reaches B alone and says nothing about what the others were sent. The extra 50 ms
    // gives a wrongly relayed call time to reach A before its absence is checked.
    f.PumpFor(0.05);
    EXPECT_TRUE(a.events.Lines("rpc OnReduceHealth").empty());
    EXPECT_FALSE(b.client.Destroy(gone)) << "only the owner destroys";
    EXPECT_TRUE(a.client.Destroy(gone));
    ASSERT_TRUE(f.PumpUntil([&] { return !b.events.Lines("destroy " + std::to_string(gone)).empty(); }));
    EXPECT_EQ(b.events.Lines("destroy ").front(), "destroy " + std::to_string(gone) + " by 1");

    b.client.LeaveRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return !a.events.Lines("player left 2").empty(); }));
    // The leaver's object went first, then the leaver.
    std::vector<std::string> tail(a.events.log.end() - 2, a.events.log.end());
    // The actor is 0 here, where A's own Destroy above was reported as \"by 1\": this removal
    // comes from the leave and not from a player's request.
    EXPECT_EQ(tail, (std::vector<std::string>{"destroy " + std::to_string(bCar) + " by 0", "player left 2"}));
    // GetViewOwner answers -1 for a view that the client does not know, or no longer knows.
    EXPECT_EQ(a.client.GetViewOwner(bCar), -1);

    TestClient& c = f.InRoom("C", false);
    f.PumpFor(0.1);
    std::vector<std::string> replay = c.events.log;
    // The whole log is compared, not a prefix, so a leftover of the destroyed crate, of B's car or
    // of the refused OnReduceHealth would show as an extra line.
    EXPECT_EQ(replay, (std::vector<std::string>{
                          "connected",
                          "joined",
                          "instantiate Crate " + std::to_string(kept) + " owner 1",
                          "rpc OnInitHealth " + std::to_string(kept) + " [2f] from 1",
                      }));
}

// The master makes one room object and one object of its own, then disconnects. Its own object has
// to go while the room object stays and comes under the control of the next master.
TEST(RoomServerMaster, MasterLeavingMovesTheRoleAndRoomObjects) {
    RoomServerFixture f;
    TestClient& a = f.InRoom("A", true);
    TestClient& b = f.InRoom("B", false);
    TestClient& c = f.InRoom("C", false);
    EXPECT_TRUE(a.client.IsMaster());
    EXPECT_TRUE(b.client.Instantiate("AiCar", {}, {}, {}, 1, true).empty()) << "only the master makes room objects";
    int32_t ai = a.client.Instantiate("AiCar", {}, {}, {}, 1, true).at(0);
    int32_t own = a.client.Instantiate("CarRed", {}, {}).at(0);
    a.client.RemoteCall(ai, "OnInitHealth", RpcTarget::AllBufferedViaServer, {Value(50.0f)});
    // The call was sent after the objects were made, so once it has run, both peers know the room
    // object and its owner can be checked.
    ASSERT_TRUE(f.PumpUntil([&] { return c.events.calls.size() == 1 && b.events.calls.size() == 1; }));
    EXPECT_EQ(b.client.GetViewOwner(ai), kRoomOwner);
    EXPECT_FALSE(b.client.IsMine(ai));

    a.client.Disconnect();
    // B was second to join and so is actor 2; the role goes to it and not to C. Waiting for both
    // peers matters, because each learns of the change from its own connection.
    ASSERT_TRUE(f.PumpUntil([&] { return b.client.IsMaster() && c.client.GetMasterActor() == 2; }));
    for (TestClient* p : {&b, &c}) {
        EXPECT_EQ(p->events.Lines("master"), std::vector<std::string>{"master 2"});
        EXPECT_FALSE(p->events.Lines("destroy " + std::to_string(own)).empty());
        EXPECT_TRUE(p->events.Lines("destroy " + std::to_string(ai)).empty()) << "room objects stay";
    }
    EXPECT_TRUE(b.client.IsMine(ai));
    EXPECT_FALSE(c.client.IsMine(ai));
    // The new master streams and destroys the room object; the old master's id range stays valid.
    EXPECT_FALSE(c.client.SendStream(ai, {Value(Vec3{9, 9, 9})}));
    EXPECT_TRUE(b.client.SendStream(ai, {Value(Vec3{1, 2, 3}), Value(Quat{}), Value(Vec3{})}));
    ASSERT_TRUE(f.PumpUntil([&] { return !c.events.streams.empty(); }));
    EXPECT_EQ(c.events.streams[0].sender, 2);
    // C's refused stream carried 9, 9, 9 and B's carries 1, 2, 3, so the content as well as the
    // sender shows whose stream was delivered.
    EXPECT_EQ(c.events.streams[0].data[0], Value(Vec3{1, 2, 3}));
    EXPECT_TRUE(b.client.Destroy(ai));
    ASSERT_TRUE(f.PumpUntil([&] { return !c.events.Lines("destroy " + std::to_string(ai) + " by 2").empty(); }));
}

TEST(RoomServerCache, CachedEventsReachLaterJoiners) {
    RoomServerFixture f;
    TestClient& a = f.InRoom("A", true);
    TestClient& b = f.InRoom("B", false);
    Table content{{TableKey{std::string("NetworkMessage_EventName")}, Value("X")},
                  {TableKey{std::string("NetworkMessage_EventValue")}, Value(int32_t{5})}};
    a.client.RaiseEvent(99, Value(content), {EventReceivers::Others, EventCaching::AddToRoomCache, true});
    a.client.RaiseEvent(98, Value("moment"), {EventReceivers::Others, EventCaching::DoNotCache, true});
    b.client.RaiseEvent(97, Value(int64_t{1}), {EventReceivers::All, EventCaching::AddToRoomCacheGlobal, true});
    b.client.RaiseEvent(96, Value(), {EventReceivers::All, EventCaching::AddToRoomCache, true});
    a.client.RaiseEvent(95, Value(int32_t{2}), {EventReceivers::Others, EventCaching::AddToRoomCacheGlobal, true});
    // B receives A's 99, 98 and 95 and its own 97 and 96, which makes five. A receives only B's
    // two, since its own events go to Others.
    ASSERT_TRUE(f.PumpUntil([&] { return b.events.events.size() == 5 && a.events.events.size() == 2; }));
    EXPECT_EQ(a.events.Lines("event 99").size(), 0u) << "Others does not include the sender";
    EXPECT_EQ(b.events.Lines("event 97").size(), 1u) << "All includes the sender, through the server";

    TestClient& c = f.InRoom("C", false);
    // Four of the five events were cached; 98 was raised with DoNotCache. The pump that follows
    // gives it time to appear if it had been stored after all.
    ASSERT_TRUE(f.PumpUntil([&] { return c.events.events.size() >= 4; }));
    f.PumpFor(0.05);
    // The order is that of arrival at the server, not of the raises above. Nothing is pumped
    // between them, so A's 99 and 95 travel together and come ahead of B's 97 and 96, although 95
    // was raised last.
    EXPECT_EQ(c.events.Lines("event"), (std::vector<std::string>{
                                           "event 99 " + Value(content).ToString() + " from 1",
                                           "event 95 2i from 1",
                                           "event 97 1L from 2",
                                           "event 96 null from 2",
                                       }));
    // The number has to come back as the same 32-bit type, not widened on its way through the
    // cache. at() throws if the key was lost.
    EXPECT_TRUE(c.events.events[0].payload.Get<Table>()->at(TableKey{std::string("NetworkMessage_EventValue")}).Is<int32_t>());

    // The sender's AddToRoomCache events leave with it; so do global ones of a player that was
    // not the master (it controlled nothing that stays); the master's global ones stay after
    // it; removal by code works.
    a.client.RaiseEvent(99, Value(), {EventReceivers::Others, EventCaching::RemoveFromRoomCache, true});
    b.client.LeaveRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return !a.events.Lines("player left 2").empty(); }));
    TestClient& d = f.InRoom("D", false);
    f.PumpFor(0.1);
    EXPECT_EQ(d.events.Lines("event"), std::vector<std::string>{"event 95 2i from 1"});
    a.client.LeaveRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return c.client.IsMaster(); }));
    TestClient& e = f.InRoom("E", false);
    f.PumpFor(0.1);
    // The event still names actor 1 as its sender, although that player has left and C is now the
    // master.
    EXPECT_EQ(e.events.Lines("event"), std::vector<std::string>{"event 95 2i from 1"});
}

TEST(RoomServerRooms, JoinRandomMatchesVersionOpenFlagAndCapacity) {
    RoomServerFixture f;
    TestClient& a = f.Connected("A");
    a.client.JoinRandomRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return a.events.joinRandomFailed; }));
    a.client.CreateRoom(RoomOptions{2, true, true});
    ASSERT_TRUE(f.PumpUntil([&] { return a.events.joined; }));
    EXPECT_FALSE(a.client.GetRoomName().empty());

    TestClient& other = f.NewClient();
    other.client.Connect(f.Settings("Other", "test-2"));
    ASSERT_TRUE(f.PumpUntil([&] { return other.events.connected; }));
    // The room has one of its two places free and is open, so only the different game version can
    // explain the failure.
    other.client.JoinRandomRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return other.events.joinRandomFailed; })) << "another game version never meets this room";

    TestClient& b = f.InRoom("B", false);
    EXPECT_EQ(b.client.GetRoomName(), a.client.GetRoomName());
    EXPECT_EQ(b.client.FindPlayer(1)->nickname, "A");
    ASSERT_TRUE(f.PumpUntil([&] { return !a.events.Lines("entered 2 B").empty(); }));
    TestClient& c = f.Connected("C");
    c.client.JoinRandomRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return c.events.joinRandomFailed; })) << "the room holds 2";

    // Properties reach every peer, the setter included, and survive as state.
    b.client.SetLocalPlayerProperties(Table{{TableKey{std::string("score")}, Value(int32_t{0})}});
    b.client.SetLocalPlayerProperties(Table{{TableKey{std::string("score")}, Value(int32_t{40})}});
    // Both changes have to arrive as notices of their own and not merged into one; the stored
    // state then holds the later value, 40.
    ASSERT_TRUE(f.PumpUntil([&] { return a.events.Lines("props 2").size() == 2 && b.events.Lines("props 2").size() == 2; }));
    EXPECT_EQ(*a.client.FindPlayer(2)->properties.at(TableKey{std::string("score")}).Get<int32_t>(), 40);

    // A closed room takes nobody; the master reopens it.
    b.client.LeaveRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return !a.events.Lines("player left").empty(); }));
    EXPECT_FALSE(b.client.SetRoomFlags(false, true)) << "not master";
    a.client.SetRoomFlags(false, true);
    // A and C use separate connections, so nothing orders A's flag change before C's join. The
    // pump lets the change reach the server first; the reopening below waits for the same reason.
    f.PumpFor(0.05);
    // The flag is still set from the attempt on the full room. Without the reset, the next wait
    // would end at once and prove nothing.
    c.events.joinRandomFailed = false;
    // B has left, so there is a free place again and the closed flag alone accounts for this
    // refusal.
    c.client.JoinRandomRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return c.events.joinRandomFailed; }));
    a.client.SetRoomFlags(true, true);
    f.PumpFor(0.05);
    c.client.JoinRandomRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return c.events.joined; }));
}

TEST(RoomClientDelivery, PausedDeliveryResumesInOrderAndAllCallsRunAtOnce) {
    RoomServerFixture f;
    TestClient& a = f.InRoom("A", true);
    int32_t car = a.client.Instantiate("CarRed", {}, {}).at(0);
    a.client.RemoteCall(car, "OnInitHealth", RpcTarget::AllBufferedViaServer, {Value(10.0f)});
    f.PumpFor(0.05);

    TestClient& b = f.Connected("B");
    // Pause as the room is joined, as a scene load does.
    b.events.onLine = [&](const std::string& line) {
        if (line == "joined") b.client.SetPaused(true);
    };
    b.client.JoinRandomRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return b.events.joined; }));
    a.client.RemoteCall(car, "OnReduceHealth", RpcTarget::AllBufferedViaServer, {Value(1.0f)});
    // Three messages are expected to be held: the car's instantiation, OnInitHealth from the cache
    // and the live OnReduceHealth.
    ASSERT_TRUE(f.PumpUntil([&] { return b.client.HeldCount() >= 3; }));
    f.PumpFor(0.05);
    EXPECT_EQ(b.events.log, (std::vector<std::string>{"connected", "joined"}));
    EXPECT_EQ(b.client.GetViewOwner(car), -1) << "state follows delivery, not arrival";
    // A call to All made while paused runs after the held ones.
    b.client.RemoteCall(car, "OnInformReduceHealth", RpcTarget::All, {Value(2.0f)});
    b.client.SetPaused(false);
    // Only B is serviced here, not the server, so the three calls checked next come from what the
    // client itself was holding.
    b.client.Service();
    EXPECT_EQ(b.events.Lines("rpc"), (std::vector<std::string>{
                                         "rpc OnInitHealth " + std::to_string(car) + " [10f] from 1",
                                         "rpc OnReduceHealth " + std::to_string(car) + " [1f] from 1",
                                         "rpc OnInformReduceHealth " + std::to_string(car) + " [2f] from 2",
                                     }));
    EXPECT_EQ(b.client.GetViewOwner(car), 1);
    // Unpaused, All runs at once inside the call; a call to oneself never leaves.
    size_t before = b.events.calls.size();
    b.client.RemoteCall(car, "Local", RpcTarget::All, {});
    b.client.RemoteCall(car, "Self", RpcTarget::Player, {}, b.client.GetLocalActor());
    // Nothing is serviced between the two calls and this count, so both must have run inside
    // RemoteCall itself.
    EXPECT_EQ(b.events.calls.size(), before + 2);
    ASSERT_TRUE(f.PumpUntil([&] { return !a.events.Lines("rpc Local").empty(); }));
    // Self was sent after Local, so if it had gone out it would come behind it. Local's arrival
    // alone does not rule that out, hence the extra wait.
    f.PumpFor(0.05);
    EXPECT_TRUE(a.events.Lines("rpc Self").empty());
}

TEST(RoomClientClock, RoomTimeAgreesAcrossPeersAndIsMonotonic) {
    RoomServerFixture f;
    TestClient& a = f.InRoom("A", true);
    TestClient& b = f.InRoom("B", false);
    ASSERT_TRUE(f.PumpUntil([&] { return a.client.HasRoomTime() && b.client.HasRoomTime(); }));
    f.PumpFor(0.4);  // the first burst of pings
    double worst = 0, lastA = 0;
    for (int i = 0; i < 50; ++i) {
        f.PumpFor(0.005);
        double ta = a.client.GetRoomTime();
        double tb = b.client.GetRoomTime();
        // Keeps the largest gap over 50 samples taken about 5 ms apart, so a single bad moment is
        // enough to fail the limit below.
        worst = std::max(worst, std::abs(ta - tb));
        EXPECT_GE(ta, lastA);
        lastA = ta;
    }
    // Both ends take the kernel's arrival stamps, so a busy test machine does not widen this.
    EXPECT_LT(worst, 0.002) << "room clocks differ by " << worst * 1000 << " ms";
    // Both peers send on the same grid of room-clock ticks: the next tick is the same for
    // both, lies within one interval, and the one after it is exactly one interval later.
    for (double after : {a.client.GetRoomTime(), a.client.GetRoomTime() + 0.0123, 1e6 + 0.05}) {
        // Both clients get the same `after`, so the small gap between their clocks plays no part
        // and only the grid is compared. The cases are the present, a moment 12.3 ms later and a
        // time far ahead.
        const double ta = a.client.NextSendTick(0.05, after), tb = b.client.NextSendTick(0.05, after);
        EXPECT_DOUBLE_EQ(ta, tb);
        EXPECT_GT(ta, after);
        EXPECT_LE(ta - after, 0.05 + 1e-9);
        // Asking again from a tick must give the following one: with a tick at 10.00, the answer
        // is 10.05 and not 10.00, or a sender could use the same tick twice. Near 1e6, doubles lie
        // about 1.2e-10 apart, so 1e-9 leaves room for rounding.
        EXPECT_NEAR(a.client.NextSendTick(0.05, ta), ta + 0.05, 1e-9) << "a tick is never given twice";
    }
    // The time stamp of a call matches the sender's clock.
    a.client.RemoteCall(kSceneView, "Stamp", RpcTarget::AllViaServer, {});
    double sent = a.client.GetRoomTime();
    ASSERT_TRUE(f.PumpUntil([&] { return !b.events.calls.empty(); }));
    // The limit of 20 ms is ten times the clock gap allowed above, which leaves room for the time
    // between the call and its stamp.
    EXPECT_NEAR(b.events.calls[0].serverTime, sent, 0.02);
}
