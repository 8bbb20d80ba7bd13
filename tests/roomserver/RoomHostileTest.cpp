// [RoomServer][Hostile] what one peer speaking the wire format can make the server hold, send
// or refuse others: budgets on properties and the cache, the paced snapshot, the controller
// rule for buffered calls, connection caps and the idle rule.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "RoomTestSupport.h"
#include "roomservice/WireReader.h"

using namespace vx::room;
using namespace vx::room::test;

namespace {

RawPeer& RawGreeted(RoomServerFixture& f, const std::string& name) {
    RawPeer& r = f.NewRawPeer();
    r.Send(HelloMsg{kProtocolVersion, "test-1", name, name});
    f.PumpUntil([&] { return r.Count(OpCode::Welcome) == 1; });
    return r;
}

RawPeer& RawInRoom(RoomServerFixture& f, const std::string& name) {
    RawPeer& r = RawGreeted(f, name);
    r.Send(JoinRandomMsg{});
    f.PumpUntil([&] { return r.Count(OpCode::JoinedRoom) == 1; });
    return r;
}

// A value of about `bytes` encoded bytes: strings of the largest size a decoder takes.
Value Blob(size_t bytes) {
    Array parts;
    while (bytes > 0) {
        size_t n = std::min<size_t>(bytes, 15000);
        parts.emplace_back(std::string(n, 'x'));
        bytes -= n;
    }
    return Value(std::move(parts));
}

Table Props(const std::string& key, Value v) {
    Table t;
    t.emplace(TableKey{key}, std::move(v));
    return t;
}

long ResidentKiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

}  // namespace

TEST(RoomServerHostile, HugePropertiesAreRefusedAndNewPlayersStillGetIn) {
    RoomServerFixture f;
    TestClient& a = f.InRoom("A", true);
    RawPeer& r = RawInRoom(f, "Raw");
    ASSERT_EQ(r.Count(OpCode::JoinedRoom), 1u);
    // Three properties of about 61 KB each: together a snapshot larger than a client accepts.
    for (const char* key : {"p1", "p2", "p3"}) r.Send(SetPlayerPropertiesMsg{Props(key, Blob(61000))});
    ASSERT_TRUE(f.PumpUntil([&] { return r.Errors().size() == 3; }));
    EXPECT_EQ(r.Errors(), (std::vector<ErrorCode>(3, ErrorCode::BadArgument)));
    // Properties inside the budget still go through, to every peer.
    r.Send(SetPlayerPropertiesMsg{Props("score", Value(int32_t{7}))});
    ASSERT_TRUE(f.PumpUntil([&] { return !a.events.Lines("props 2").empty(); }));

    TestClient& b = f.InRoom("B", false);
    EXPECT_TRUE(b.events.joined);
    EXPECT_EQ(b.client.GetRoomName(), a.client.GetRoomName());
    EXPECT_EQ(b.client.FindPlayer(2)->properties.size(), 1u);
    EXPECT_FALSE(b.events.disconnected);
}

TEST(RoomServerHostile, PropertyBudgetsHoldPerPlayerPerRoomAndAtTheJoin) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.maxPropertyBytesPerPlayer = 4000;
    config.maxPropertyBytesPerRoom = 6000;
    RoomServerFixture f(config);
    TestClient& a = f.InRoom("A", true);
    RawPeer& r = RawInRoom(f, "Raw");
    struct Case {
        const char* name;
        Table change;
        bool accepted;
        ErrorCode refusal;
    };
    const std::vector<Case> cases = {
        {"within both budgets", Props("k", Blob(3000)), true, ErrorCode::None},
        {"over the player's budget", Props("k2", Blob(1500)), false, ErrorCode::BadArgument},
        {"replacing a key counts its new size only", Props("k", Blob(3500)), true, ErrorCode::None},
        {"removing a key frees its bytes", Props("k", Value()), true, ErrorCode::None},
    };
    for (const Case& c : cases) {
        const size_t errors = r.Errors().size(), props = a.events.Lines("props 2").size();
        r.Send(SetPlayerPropertiesMsg{c.change});
        ASSERT_TRUE(f.PumpUntil([&] { return r.Errors().size() > errors || a.events.Lines("props 2").size() > props; })) << c.name;
        if (c.accepted) {
            EXPECT_EQ(r.Errors().size(), errors) << c.name;
        } else {
            ASSERT_GT(r.Errors().size(), errors) << c.name;
            EXPECT_EQ(r.Errors().back(), c.refusal) << c.name;
        }
    }
    // The room's budget: two players' properties together.
    a.client.SetLocalPlayerProperties(Props("a", Blob(3500)));
    ASSERT_TRUE(f.PumpUntil([&] { return !a.events.Lines("props 1").empty(); }));
    r.Send(SetPlayerPropertiesMsg{Props("k", Blob(3500))});
    ASSERT_TRUE(f.PumpUntil([&] { return r.Errors().size() == 2; }));
    EXPECT_EQ(r.Errors().back(), ErrorCode::NotAllowed);
    // A joiner whose properties do not fit the room's budget is not placed there.
    TestClient& c = f.Connected("C");
    c.client.SetLocalPlayerProperties(Props("c", Blob(3500)));
    c.client.JoinRandomRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return c.events.joinRandomFailed; }));
}

TEST(RoomServerHostile, ASnapshotGoesOutPacedAndAPeerThatNeverAcknowledgesCostsLittle) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.flood.bytesPerSecond = config.flood.burstBytes = 4 * 1024 * 1024;  // the owner's objects arrive at once
    RoomServerFixture f(config);
    TestClient& a = f.InRoom("A", true);
    // A cache of about 1 MiB: 500 objects with 1,900 bytes of data each.
    for (int i = 0; i < 500; ++i) {
        ASSERT_FALSE(a.client.Instantiate("Crate", {}, {}, Value(std::string(1900, 'c'))).empty());
        if (i % 50 == 0) a.client.Service();
    }
    ASSERT_TRUE(f.PumpUntil([&] { return a.client.GetPlayers().size() == 1; }));
    f.PumpFor(0.2);

    // 300 join/leave pairs in one packet from a peer that then never reads (so never
    // acknowledges): each join used to queue the whole cache for it at once.
    const long before = ResidentKiB();
    {
        RawPeer r(f.Port());
        ASSERT_TRUE(f.PumpUntil([&] {
            r.Service();
            return r.IsConnected();
        }));
        r.Send(HelloMsg{kProtocolVersion, "test-1", "slow", "Slow"});
        MessageBatch pairs;
        for (int i = 0; i < 300; ++i) {
            pairs.Add(JoinRandomMsg{});
            pairs.Add(LeaveRoomMsg{});
        }
        r.SendBytes(pairs.Take());
        f.PumpFor(1.5);
        const long grown = ResidentKiB() - before;
        EXPECT_LT(grown, 64 * 1024) << "the server grew by " << grown << " KiB for a peer that reads nothing";
    }
    // An honest joiner still receives the whole cache, in order, and then live traffic.
    TestClient& b = f.InRoom("B", false);
    ASSERT_TRUE(f.PumpUntil([&] { return b.events.instantiations.size() == 500; }, 10));
    a.client.RemoteCall(7, "Live", RpcTarget::AllViaServer, {});
    ASSERT_TRUE(f.PumpUntil([&] { return !b.events.Lines("rpc Live").empty(); }));
    EXPECT_EQ(b.events.log.back(), "rpc Live 7 [] from 1");
    for (size_t i = 1; i < b.events.instantiations.size(); ++i)
        EXPECT_LT(b.events.instantiations[i - 1].viewIds[0], b.events.instantiations[i].viewIds[0]);
}

TEST(RoomServerHostile, TrafficDuringAPacedSnapshotFollowsIt) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.replayWindowBytes = 4096;  // many round trips for the snapshot below
    RoomServerFixture f(config);
    TestClient& a = f.InRoom("A", true);
    for (int i = 0; i < 100; ++i) a.client.Instantiate("Crate", {}, {}, Value(std::string(1000, 'c')));
    a.client.Service();
    f.PumpFor(0.1);
    TestClient& b = f.Connected("B");
    b.client.JoinRandomRoom();
    ASSERT_TRUE(f.PumpUntil([&] { return !a.events.Lines("entered 2").empty(); }));
    EXPECT_LT(b.events.instantiations.size(), 100u) << "the snapshot went out at once";
    // Calls the master sends while B is still taking the snapshot reach B after all of it.
    for (int i = 0; i < 20; ++i) {
        a.client.RemoteCall(7, "During", RpcTarget::AllViaServer, {Value(int32_t(i))});
        f.PumpFor(0.002);
    }
    ASSERT_TRUE(f.PumpUntil([&] { return b.events.Lines("rpc During").size() == 20; }, 10))
        << b.events.Lines("rpc During").size() << " calls, " << b.events.instantiations.size() << " objects, "
        << b.events.log.size() << " lines";
    ASSERT_EQ(b.events.instantiations.size(), 100u);
    const auto first = std::find_if(b.events.log.begin(), b.events.log.end(), [](const std::string& l) { return l.rfind("rpc", 0) == 0; });
    const auto lastObject = std::find_if(b.events.log.rbegin(), b.events.log.rend(),
                                         [](const std::string& l) { return l.rfind("instantiate", 0) == 0; });
    EXPECT_LE(lastObject.base() - b.events.log.begin(), first - b.events.log.begin());
}

TEST(RoomServerHostile, StrangersCannotBufferOnOthersViewsNorLeaveTheirCacheBehind) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.maxCacheEntriesPerRoom = 400;
    config.maxCacheEntriesPerPlayer = 100;
    RoomServerFixture f(config);
    TestClient& owner = f.InRoom("Owner", true);
    int32_t car = owner.client.Instantiate("CarRed", {}, {}).at(0);
    owner.client.Service();
    f.PumpFor(0.05);

    // Four peers that own nothing try to fill the room's cache, then leave.
    std::vector<RawPeer*> strangers;
    for (int i = 0; i < 4; ++i) strangers.push_back(&RawInRoom(f, "S" + std::to_string(i)));
    for (RawPeer* s : strangers) {
        MessageBatch junk;
        for (int i = 0; i < 60; ++i) {
            junk.Add(RemoteCallMsg{car, "OnUpdateNicknameDisplay", RpcTarget::AllBufferedViaServer, 0, {Value("junk")}});
            junk.Add(RemoteCallMsg{7, "OnRespawn", RpcTarget::OthersBuffered, 0, {}});
            junk.Add(RaiseEventMsg{5, EventReceivers::Others, EventCaching::AddToRoomCacheGlobal, Value("junk")});
        }
        s->SendBytes(junk.Take());
    }
    ASSERT_TRUE(f.PumpUntil([&] {
        return std::all_of(strangers.begin(), strangers.end(), [](RawPeer* s) { return s->Errors().size() >= 120; });
    }));
    for (RawPeer* s : strangers) {
        // Every buffered call was refused; its cached events fit its share of the cache.
        const std::vector<ErrorCode> errors = s->Errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), ErrorCode::NotAllowed), 120)
            << "buffered calls on views the stranger does not control";
        EXPECT_TRUE(owner.events.Lines("rpc OnUpdateNicknameDisplay").empty());
        s->Send(LeaveRoomMsg{});
    }
    ASSERT_TRUE(f.PumpUntil([&] { return owner.client.GetPlayers().size() == 1; }));

    // The owner's own buffered calls and cached events still go through and reach everyone.
    owner.client.RemoteCall(car, "OnInitHealth", RpcTarget::AllBufferedViaServer, {Value(100.0f)});
    owner.client.RaiseEvent(6, Value("mine"), {EventReceivers::Others, EventCaching::AddToRoomCache, true});
    ASSERT_TRUE(f.PumpUntil([&] { return !owner.events.Lines("rpc OnInitHealth").empty(); }));
    EXPECT_TRUE(owner.events.errors.empty());
    // A late joiner downloads the owner's state and none of the strangers'.
    TestClient& late = f.InRoom("Late", false);
    f.PumpFor(0.1);
    EXPECT_EQ(late.events.Lines("rpc"), std::vector<std::string>{"rpc OnInitHealth " + std::to_string(car) + " [100f] from 1"});
    EXPECT_EQ(late.events.Lines("event"), std::vector<std::string>{"event 6 \"mine\" from 1"});
}

TEST(RoomServerHostile, OnePlayersShareOfTheCacheIsBounded) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.maxCacheEntriesPerPlayer = 50;
    RoomServerFixture f(config);
    TestClient& owner = f.InRoom("Owner", true);
    RawPeer& r = RawInRoom(f, "Raw");
    MessageBatch objects;
    for (int i = 0; i < 60; ++i) {
        InstantiateMsg m;
        m.templateName = "Crate";
        m.viewIds = {2 * kViewIdsPerActor + 1 + i};
        objects.Add(m);
    }
    r.SendBytes(objects.Take());
    ASSERT_TRUE(f.PumpUntil([&] { return r.Errors().size() == 10; }));
    EXPECT_EQ(r.Errors().back(), ErrorCode::NotAllowed);
    ASSERT_TRUE(f.PumpUntil([&] { return owner.events.instantiations.size() == 50; }));
    // Its objects, and their share, leave with it in one go.
    r.Send(LeaveRoomMsg{});
    ASSERT_TRUE(f.PumpUntil([&] { return !owner.events.Lines("player left 2").empty(); }));
    EXPECT_EQ(owner.events.Lines("destroy").size(), 50u);
    TestClient& late = f.InRoom("Late", false);
    f.PumpFor(0.1);
    EXPECT_TRUE(late.events.instantiations.empty());
}

TEST(RoomServerHostile, ConnectionsAreCappedPerAddressAndAFullServerSaysSo) {
    struct Case {
        const char* name;
        uint32_t maxPeers, perAddress;
    };
    for (const Case& c : {Case{"server full", 3, 64}, Case{"one address at its cap", 16, 3}}) {
        RoomServerConfig config = RoomServerFixture::Quiet();
        config.maxPeers = c.maxPeers;
        config.maxPeersPerAddress = c.perAddress;
        RoomServerFixture f(config);
        for (int i = 0; i < 3; ++i) f.Connected("P" + std::to_string(i));
        TestClient& late = f.NewClient();
        late.client.Connect(f.Settings("Late"));
        ASSERT_TRUE(f.PumpUntil([&] { return late.events.disconnected; })) << c.name;
        EXPECT_EQ(late.events.disconnect.cause, DisconnectCause::Rejected) << c.name;
        EXPECT_EQ(late.events.disconnect.code, ErrorCode::ServerFull) << c.name;
        EXPECT_FALSE(late.events.connected) << c.name;
        EXPECT_TRUE(f.PumpUntil([&] { return f.Server().GetStats().peersRefused == 1; })) << c.name;
        // A place that frees up is taken again.
        f.clients.front()->client.Disconnect();
        TestClient& again = f.NewClient();
        again.client.Connect(f.Settings("Again"));
        EXPECT_TRUE(f.PumpUntil([&] { return again.events.connected; })) << c.name;
    }
}

TEST(RoomServerRooms, PlayersWhoJoinOrCreateAtTheSameMomentMeet) {
    RoomServerFixture f;
    std::vector<TestClient*> players;
    for (const char* n : {"A", "B", "C"}) players.push_back(&f.Connected(n));
    // All three ask in the same tick; with JoinRandom-then-Create each would find no room.
    for (TestClient* p : players) ASSERT_TRUE(p->client.JoinOrCreateRoom(RoomOptions{2, true, true}));
    ASSERT_TRUE(f.PumpUntil([&] {
        return std::all_of(players.begin(), players.end(), [](TestClient* p) { return p->events.joined; });
    }));
    std::map<std::string, int> byRoom;
    int creators = 0;
    for (TestClient* p : players) {
        ++byRoom[p->client.GetRoomName()];
        creators += p->client.CreatedCurrentRoom();
        EXPECT_EQ(p->events.Lines("join random failed").size(), 0u);
    }
    // Two meet in a room of two; the third, finding it full, made the next one.
    EXPECT_EQ(byRoom.size(), 2u);
    EXPECT_EQ(creators, 2);
    EXPECT_EQ(players[0]->client.GetRoomName(), players[1]->client.GetRoomName());
    EXPECT_TRUE(players[0]->client.CreatedCurrentRoom());
    EXPECT_FALSE(players[1]->client.CreatedCurrentRoom());
    EXPECT_EQ(players[2]->client.GetRoomCapacity(), 2);
    // Entering rooms is budgeted: a peer that joins and leaves in a loop is soon refused.
    RawPeer& looper = RawGreeted(f, "Looper");
    MessageBatch pairs;
    for (int i = 0; i < 20; ++i) {
        pairs.Add(JoinOrCreateMsg{});
        pairs.Add(LeaveRoomMsg{});
    }
    looper.SendBytes(pairs.Take());
    ASSERT_TRUE(f.PumpUntil([&] { return looper.Count(OpCode::JoinFailed) >= 10; }));
    EXPECT_LE(looper.Count(OpCode::JoinedRoom), 6u);
    EXPECT_FALSE(looper.WasDisconnected());
    // Refused like a join: the answer names the request.
    TestClient& big = f.Connected("Big");
    big.client.SetLocalPlayerProperties(Props("p", Blob(20000)));
    big.client.JoinOrCreateRoom(RoomOptions{});
    ASSERT_TRUE(f.PumpUntil([&] { return big.events.joinRandomFailed; }));
    EXPECT_FALSE(big.events.joined);
}

TEST(RoomServerRooms, EveryRoomEnteredCostsOneEntryOfTheJoinBudget) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.flood.burstJoins = 2;
    config.flood.joinsPerSecond = 0.001;
    RoomServerFixture f(config);
    RawPeer& r = RawGreeted(f, "R");
    // Each join-or-create finds no open room and creates one: two rooms entered, then refused.
    for (int i = 0; i < 3; ++i) {
        r.Send(JoinOrCreateMsg{});
        r.Send(LeaveRoomMsg{});
    }
    ASSERT_TRUE(f.PumpUntil([&] { return r.Count(OpCode::JoinFailed) == 1; }));
    f.PumpFor(0.05);
    EXPECT_EQ(r.Count(OpCode::JoinedRoom), 2u);
    EXPECT_FALSE(r.WasDisconnected());

    // Refused joins cost nothing: the budget refills for the next one however often the
    // player pressed play meanwhile.
    config.flood.burstJoins = 1;
    config.flood.joinsPerSecond = 10;
    RoomServerFixture g(config);
    RawPeer& p = RawGreeted(g, "P");
    MessageBatch tries;
    tries.Add(JoinOrCreateMsg{});
    tries.Add(LeaveRoomMsg{});
    for (int i = 0; i < 20; ++i) tries.Add(JoinOrCreateMsg{});
    p.SendBytes(tries.Take());
    ASSERT_TRUE(g.PumpUntil([&] { return p.Count(OpCode::JoinFailed) == 20; }));
    g.PumpFor(0.2);
    p.Send(JoinOrCreateMsg{});
    EXPECT_TRUE(g.PumpUntil([&] { return p.Count(OpCode::JoinedRoom) == 2; }));
}

TEST(RoomServerHostile, IdlePeersAreDisconnectedAndTheirRoomsClose) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.idleInRoomSeconds = 0.4;
    config.idleInLobbySeconds = 0.8;
    RoomServerFixture f(config);
    TestClient& idle = f.InRoom("Idle", true);
    TestClient& lobby = f.Connected("Lobby");
    TestClient& busy = f.Connected("Busy");
    busy.client.CreateRoom(RoomOptions{});
    ASSERT_TRUE(f.PumpUntil([&] { return busy.events.joined; }));
    auto start = std::chrono::steady_clock::now();
    // Busy keeps talking; the other two say nothing.
    auto nextCall = start;
    ASSERT_TRUE(f.PumpUntil([&] {
        if (std::chrono::steady_clock::now() >= nextCall) {
            busy.client.RemoteCall(7, "Here", RpcTarget::Others, {});
            nextCall += std::chrono::milliseconds(50);
        }
        return idle.events.disconnected && lobby.events.disconnected;
    }, 5));
    EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.3);
    EXPECT_EQ(idle.events.disconnect.code, ErrorCode::Idle);
    EXPECT_EQ(lobby.events.disconnect.code, ErrorCode::Idle);
    EXPECT_FALSE(busy.events.disconnected);
    EXPECT_TRUE(f.PumpUntil([&] { return f.Server().GetStats().rooms == 1; }));
}

TEST(RoomServerHostile, ALeaveWithThousandsOfObjectsIsSentInSlicesAndInOrder) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.maxCacheEntriesPerPlayer = 10000;
    config.maxCacheBytesPerPlayer = 8 * 1024 * 1024;
    config.flood.messagesPerSecond = config.flood.burstMessages = 1e6;
    config.flood.bytesPerSecond = config.flood.burstBytes = 1e8;
    // No holds: what one turn of the server's loop queues for a peer leaves as one packet.
    config.busySendIntervalMs = 0;
    config.busyStreamHoldMs = 0;
    RoomServerFixture f(config);
    RawPeer& leaver = RawGreeted(f, "Leaver");
    leaver.Send(CreateRoomMsg{8, true, true, {}});
    ASSERT_TRUE(f.PumpUntil([&] { return leaver.Count(OpCode::JoinedRoom) == 1; }));
    RawPeer& stays = RawInRoom(f, "Stays");
    TestClient& elsewhere = f.InRoom("Elsewhere", true);
    ASSERT_EQ(elsewhere.client.GetPlayers().size(), 1u) << "a room of its own";

    constexpr int kObjects = 9999;  // every view id of the leaver's range
    for (int first = 0; first < kObjects; first += 1000) {
        MessageBatch objects;
        for (int i = first; i < std::min(first + 1000, kObjects); ++i) {
            InstantiateMsg m;
            m.templateName = "Crate";
            m.viewIds = {kViewIdsPerActor + 1 + i};
            objects.Add(m);
        }
        leaver.SendBytes(objects.Take());
    }
    ASSERT_TRUE(f.PumpUntil([&] { return stays.Count(OpCode::Instantiated) == kObjects; }, 20));
    ASSERT_TRUE(leaver.Errors().empty());

    RawPeer& joiner = RawGreeted(f, "Joiner");
    const size_t firstFrame = stays.frames.size();
    const size_t firstPacket = stays.packetEnds.size();
    leaver.Send(LeaveRoomMsg{});
    // Arrives while the leave is being worked off.
    joiner.Send(JoinRandomMsg{});
    elsewhere.client.RemoteCall(7, "Ping", RpcTarget::AllViaServer, {});
    ASSERT_TRUE(f.PumpUntil([&] { return stays.Count(OpCode::MasterChanged) == 1; }, 20));
    ASSERT_TRUE(f.PumpUntil([&] { return elsewhere.events.calls.size() == 1; })) << "another room is served meanwhile";

    // Every object is destroyed, in creation order, then the leaver leaves and the master moves.
    std::vector<std::string> seen;
    int32_t expected = kViewIdsPerActor + 1;
    for (size_t i = firstFrame; i < stays.frames.size(); ++i) {
        const auto& [op, body] = stays.frames[i];
        WireReader r(body.data(), body.size());
        if (op == OpCode::Destroyed) {
            DestroyedMsg m;
            m.Read(r);
            if (m.viewId != expected++ && seen.size() < 3) seen.push_back("destroy " + std::to_string(m.viewId) + " out of order");
        } else if (op == OpCode::PlayerLeft) {
            PlayerLeftMsg m;
            m.Read(r);
            seen.push_back("left " + std::to_string(m.actor) + " after " + std::to_string(expected - kViewIdsPerActor - 1));
        } else if (op == OpCode::MasterChanged) {
            MasterChangedMsg m;
            m.Read(r);
            seen.push_back("master " + std::to_string(m.master));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"left 1 after 9999", "master 2"}));
    // ... in slices: no turn of the server sent more than its share of the notices.
    size_t largest = 0, packets = 0;
    for (size_t p = firstPacket; p < stays.packetEnds.size(); ++p) {
        const size_t begin = p == 0 ? 0 : stays.packetEnds[p - 1];
        size_t destroys = 0;
        for (size_t i = std::max(begin, firstFrame); i < stays.packetEnds[p]; ++i) destroys += stays.frames[i].first == OpCode::Destroyed;
        largest = std::max(largest, destroys);
        packets += destroys > 0;
    }
    EXPECT_LE(largest, config.leaveObjectsPerTurn);
    EXPECT_GE(packets, static_cast<size_t>(kObjects) / config.leaveObjectsPerTurn);

    // From the leave on, the room holds nothing of the leaver for a joiner, and tells it nothing
    // about objects it never saw.
    ASSERT_TRUE(f.PumpUntil([&] { return joiner.Count(OpCode::JoinedRoom) == 1; }));
    f.PumpFor(0.1);
    EXPECT_EQ(joiner.Count(OpCode::Instantiated), 0u);
    EXPECT_EQ(joiner.Count(OpCode::Destroyed), 0u);
    EXPECT_EQ(joiner.Count(OpCode::PlayerLeft), 0u);
    EXPECT_EQ(joiner.Count(OpCode::MasterChanged), 0u);
    TestClient& late = f.InRoom("Late", false);
    EXPECT_EQ(late.client.GetPlayers().size(), 3u);
    EXPECT_TRUE(late.events.instantiations.empty());
}
