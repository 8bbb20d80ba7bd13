// [RoomServer][Security] the server checks who may do what and survives any bytes.
#include <gtest/gtest.h>

#include "RoomTestSupport.h"
#include "roomservice/ClockProbe.h"
#include "roomservice/DatagramBatch.h"
#include "support/LoopbackUdp.h"

using namespace vx::room;
using namespace vx::room::test;

namespace {

// A raw peer that said Hello and joined the room of `master` (as actor 2).
RawPeer& RawInRoom(RoomServerFixture& f) {
    // The wait's result is not checked here, so a test that depends on the join asserts on Count
    // itself. The actor number is 2 only when nobody else has joined after the master; later
    // joiners get higher numbers.
    RawPeer& r = f.NewRawPeer();
    // Hello and the join request go out back to back. The reliable channel keeps their order, so
    // the join is read after the handshake without waiting for a reply in between.
    r.Send(HelloMsg{kProtocolVersion, "test-1", "raw", "Raw"});
    r.Send(JoinRandomMsg{});
    f.PumpUntil([&] { return r.Count(OpCode::JoinedRoom) == 1; });
    return r;
}

// Builds a spawn request with view ids the test picks itself, which lets a raw peer claim ids it
// was never given.
InstantiateMsg Object(std::vector<int32_t> ids, bool roomOwned = false) {
    InstantiateMsg m;
    m.templateName = "Crate";
    m.viewIds = std::move(ids);
    m.roomOwned = roomOwned;
    return m;
}

}  // namespace

// The refusals run in order against one live room, and the checks at the end show that none of
// them left a trace. View ids here go by actor: 10500 falls to actor 1, 20001 to actor 2 and 30001
// to actor 3, while small ids such as 3 and 5 are scene views.
TEST(RoomServerSecurity, OperationsOutsideTheSendersRightsAreRefused) {
    RoomServerFixture f;
    TestClient& master = f.InRoom("A", true);
    int32_t mine = master.client.Instantiate("CarRed", {}, {}).at(0);
    // Gives the server time to register the object before other peers name its id. Otherwise a
    // later case could be answered with an unknown view instead of the refusal it expects.
    f.PumpFor(0.02);

    // This peer completes the handshake but never joins, so it takes no actor number and the next
    // raw peer still becomes actor 2.
    RawPeer& outsider = f.NewRawPeer();
    outsider.Send(HelloMsg{kProtocolVersion, "test-1", "o", "Outsider"});
    outsider.Send(RemoteCallMsg{mine, "OnReduceHealth", RpcTarget::AllBufferedViaServer, 0, {Value(100.0f)}});
    outsider.Send(Object({30001}));
    ASSERT_TRUE(f.PumpUntil([&] { return outsider.Errors().size() == 2; }));
    EXPECT_EQ(outsider.Errors(), (std::vector<ErrorCode>{ErrorCode::NotInRoom, ErrorCode::NotInRoom}));

    RawPeer& r = RawInRoom(f);
    ASSERT_EQ(r.Count(OpCode::JoinedRoom), 1u);
    struct Case {
        const char* name;
        std::function<void()> send;
        ErrorCode expect;
    };
    // The rows share one peer and one room, so their order matters. The last row has to stay last:
    // its first leave succeeds and its second draws NotInRoom, and a row placed after it would run
    // outside the room.
    const std::vector<Case> cases = {
        {"object ids in another actor's range", [&] { r.Send(Object({10500})); }, ErrorCode::ViewIdOutOfRange},
        {"scene view ids", [&] { r.Send(Object({5})); }, ErrorCode::ViewIdOutOfRange},
        {"room object from a non-master", [&] { r.Send(Object({20001}, true)); }, ErrorCode::NotAllowed},
        {"view id used twice in one object", [&] { r.Send(Object({20002, 20002})); }, ErrorCode::ViewIdInUse},
        {"destroying another's object", [&] { r.Send(DestroyMsg{mine}); }, ErrorCode::NotAllowed},
        {"destroying a scene view as non-master", [&] { r.Send(DestroyMsg{3}); }, ErrorCode::NotAllowed},
        {"remote call on an unknown view", [&] { r.Send(RemoteCallMsg{99999, "M", RpcTarget::All, 0, {}}); }, ErrorCode::UnknownView},
        {"remote call to an absent player", [&] { r.Send(RemoteCallMsg{mine, "M", RpcTarget::Player, 42, {}}); }, ErrorCode::UnknownPlayer},
        {"remote call without a method", [&] { r.Send(RemoteCallMsg{mine, "", RpcTarget::All, 0, {}}); }, ErrorCode::BadArgument},
        {"room flags from a non-master", [&] { r.Send(SetRoomFlagsMsg{false, false}); }, ErrorCode::NotAllowed},
        {"joining twice", [&] { r.Send(LeaveRoomMsg{}); r.Send(LeaveRoomMsg{}); }, ErrorCode::NotInRoom},
    };
    for (const Case& c : cases) {
        // Errors accumulate over the peer's lifetime, so each case waits for the list to grow past
        // its earlier size and then reads the newest entry.
        size_t before = r.Errors().size();
        c.send();
        ASSERT_TRUE(f.PumpUntil([&] { return r.Errors().size() > before; })) << c.name;
        EXPECT_EQ(r.Errors().back(), c.expect) << c.name;
    }
    // A valid object in its own range, then the same id again.
    r.Send(JoinRandomMsg{});
    // The count is 2 because the JoinedRoom frame from the first join is still recorded.
    ASSERT_TRUE(f.PumpUntil([&] { return r.Count(OpCode::JoinedRoom) == 2; }));
    // Rejoining gives a fresh actor number instead of returning 2, so the valid range has moved to
    // 30001.
    r.Send(Object({30001}));  // actor 3 now
    r.Send(Object({30001}));
    // The exact total also proves that the first spawn was accepted: eleven cases gave one error
    // each, and only the repeated id adds a twelfth.
    ASSERT_TRUE(f.PumpUntil([&] { return r.Errors().size() == cases.size() + 1; }));
    EXPECT_EQ(r.Errors().back(), ErrorCode::ViewIdInUse);
    // Streams for a view the sender does not control are not relayed; its own are.
    r.Send(StreamMsg{mine, {Value(Vec3{6, 6, 6})}}, kChannelUnreliable);
    // Sent second on the same channel, so once this stream reaches the master, the one for the
    // master's own view has already had its turn.
    r.Send(StreamMsg{30001, {Value(Vec3{1, 1, 1})}}, kChannelUnreliable);
    ASSERT_TRUE(f.PumpUntil([&] { return !master.events.streams.empty(); }));
    // Leaves time for a wrongly relayed stream to turn up before the count is checked.
    f.PumpFor(0.05);
    ASSERT_EQ(master.events.streams.size(), 1u);
    EXPECT_EQ(master.events.streams[0].viewId, 30001);
    // Nothing refused changed the room: the master's object is intact and alone in the cache.
    EXPECT_TRUE(master.events.Lines("destroy").empty());
    EXPECT_TRUE(master.events.Lines("rpc").empty());
    EXPECT_EQ(master.client.GetViewOwner(mine), 1);
}

// Three raw peers each break the handshake in one way: no Hello at all, a protocol version one too
// high, and an empty game version. The disconnect data carries the error code, so each reason can
// be told apart. A real client with an empty version then shows how the refusal looks through its
// callbacks.
TEST(RoomServerSecurity, HandshakeIsCheckedBeforeAnythingElse) {
    RoomServerFixture f;
    RawPeer& early = f.NewRawPeer();
    early.Send(JoinRandomMsg{});
    RawPeer& future = f.NewRawPeer();
    future.Send(HelloMsg{kProtocolVersion + 1, "test-1", "u", "n"});
    RawPeer& noVersion = f.NewRawPeer();
    noVersion.Send(HelloMsg{kProtocolVersion, "", "u", "n"});
    ASSERT_TRUE(f.PumpUntil([&] { return early.WasDisconnected() && future.WasDisconnected() && noVersion.WasDisconnected(); }));
    EXPECT_EQ(early.DisconnectData(), static_cast<uint32_t>(ErrorCode::BadHandshake));
    EXPECT_EQ(future.DisconnectData(), static_cast<uint32_t>(ErrorCode::ProtocolMismatch));
    // A version mismatch is reported twice, as a Rejected frame and as the disconnect data.
    EXPECT_EQ(future.Count(OpCode::Rejected), 1u);
    EXPECT_EQ(noVersion.DisconnectData(), static_cast<uint32_t>(ErrorCode::BadHandshake));

    TestClient& c = f.NewClient();
    RoomClientSettings s = f.Settings("C");
    s.gameVersion = "";
    c.client.Connect(s);
    // The listener sets this flag for a failed connect as well as for a later disconnect, so the
    // wait does not depend on which callback fires.
    ASSERT_TRUE(f.PumpUntil([&] { return c.events.disconnected; }));
    EXPECT_EQ(c.events.disconnect.cause, DisconnectCause::Rejected);
    EXPECT_FALSE(c.events.connected);
}

// Each malformed input comes from its own peer, because the server disconnects the sender.
// Afterwards the two ordinary clients must still be able to talk through the room.
TEST(RoomServerSecurity, GarbageFromOnePeerLeavesTheRoomServing) {
    RoomServerFixture f;
    TestClient& a = f.InRoom("A", true);
    TestClient& b = f.InRoom("B", false);
    // The buffer holds 71680 bytes, more than the declared frame needs, so the frame is complete
    // and is refused for its size, not for missing bytes.
    std::vector<uint8_t> oversized(70 * 1024, 0);
    oversized[0] = 0x00;
    oversized[1] = 0x10;
    oversized[2] = 0x01;  // a frame of 69632 bytes, over the 64 KiB limit
    oversized[3] = static_cast<uint8_t>(OpCode::RemoteCall);
    std::vector<uint8_t> badTag = MessageBatch::Encode(RemoteCallMsg{7, "M", RpcTarget::Others, 0, {Value(int32_t{1})}});
    // The offset fits this exact message. Changing its fields or the length of the method name can
    // move the tag and make the test corrupt something else.
    badTag[16] = 42;  // the argument's type tag
    std::vector<uint8_t> badStream = MessageBatch::Encode(StreamMsg{7, {Value(int32_t{1})}});
    badStream[9] = 42;  // the first value's type tag
    std::vector<uint8_t> longStream = MessageBatch::Encode(StreamMsg{7, {Value(int32_t{1})}});
    // Raising the length's low byte makes the extra byte part of this frame. Without that, it
    // would be read as the start of a second, truncated frame.
    longStream[0] += 1;
    longStream.push_back(0);  // one byte past the array
    // A frame starts with a three-byte little-endian length that counts the opcode and the body.
    // The unknown opcode has length 1, the opcode alone; the truncated frame declares 20 bytes but
    // carries 3; the random bytes declare 0xbeadde, about 12 million.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> garbage = {
        {"random bytes", {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02, 0x03}},
        {"truncated frame", {20, 0, 0, static_cast<uint8_t>(OpCode::RemoteCall), 1, 0}},
        {"unknown opcode", {1, 0, 0, 200}},
        {"oversized frame", oversized},
        {"bad value tag in a call", badTag},
        {"bad value tag in a stream", badStream},
        {"trailing bytes after a stream", longStream},
    };
    std::vector<RawPeer*> attackers;
    for (const auto& [name, bytes] : garbage) {
        RawPeer& r = RawInRoom(f);
        r.SendBytes(bytes);
        // The pointer stays valid while more peers are added, since the fixture holds each one
        // through a unique_ptr.
        attackers.push_back(&r);
    }
    // Plain UDP datagrams that are not ENet at all.
    {
        vx::test::LoopbackUdp s;
        for (int i = 0; i < 200; ++i) {
            uint8_t junk[64];
            for (uint8_t& j : junk) j = static_cast<uint8_t>(i * 31 + (&j - junk) * 7);
            // Lengths cycle from 1 to 64 bytes: i = 0 sends 1, i = 63 sends 64 and i = 64 sends 1
            // again.
            s.SendTo(f.Port(), junk, static_cast<size_t>(i % 64) + 1);
        }
        // Larger than any datagram ENet reads: dropped on its own, not an error for the whole read.
        s.SendTo(f.Port(), std::string(DatagramBatch::kDatagramBytes + 100, 'Z'));
    }
    ASSERT_TRUE(f.PumpUntil([&] {
        return std::all_of(attackers.begin(), attackers.end(), [](RawPeer* r) { return r->WasDisconnected(); });
    }));
    // Peers were added in the order of the garbage list, so the same index names the input that a
    // failing peer sent.
    for (size_t i = 0; i < attackers.size(); ++i) {
        EXPECT_EQ(attackers[i]->DisconnectData(), static_cast<uint32_t>(ErrorCode::Malformed)) << garbage[i].first;
    }
    // Two players left means the room has removed every disconnected peer and kept A and B.
    ASSERT_TRUE(f.PumpUntil([&] { return a.client.GetPlayers().size() == 2; }));
    // The room still works for its honest peers.
    a.client.RemoteCall(7, "StillHere", RpcTarget::AllViaServer, {Value(int32_t{1})});
    // AllViaServer includes the caller, so A hearing its own call proves the round trip through
    // the server.
    ASSERT_TRUE(f.PumpUntil([&] { return !b.events.Lines("rpc StillHere").empty() && !a.events.Lines("rpc StillHere").empty(); }));
    // Only the seven connected peers count as dropped; the stray datagrams belong to no peer.
    EXPECT_TRUE(f.PumpUntil([&] { return f.Server().GetStats().peersDropped == garbage.size(); }));
    EXPECT_EQ(f.Server().GetStats().socket.receiveDropped, 1u);
    EXPECT_GT(f.Server().GetStats().socket.received, 0u) << "ENet's reads did not go through the batch";
}

TEST(RoomServerSecurity, ClockProbesAreAnsweredOnlyForPeersPastTheHandshake) {
    RoomServerFixture f;
    TestClient& a = f.InRoom("A", true);
    // The client's own probes are answered: it has a room clock.
    ASSERT_TRUE(f.PumpUntil([&] { return a.client.HasRoomTime(); }));
    // The same datagram from an address that never connected gets nothing back.
    vx::test::LoopbackUdp s;
    uint8_t probe[ClockProbe::kSize];
    ClockProbe{false, 1.0, 0}.Encode(probe);
    for (int i = 0; i < 5; ++i) s.SendTo(f.Port(), probe, sizeof probe);
    // Silence proves something only after the server has had time to reply, hence the fixed wait
    // before draining the socket.
    f.PumpFor(0.2);
    EXPECT_TRUE(s.Drain().empty()) << "the server answered a stranger";
    EXPECT_EQ(f.Server().GetStats().peersDropped, 0u);
}

// The burst allowance is 200 messages, refilled at 100 per second. Sending 400 at once overshoots
// it by far, as about two seconds of refill would be needed to cover the rest.
TEST(RoomServerSecurity, AFloodingPeerIsDisconnected) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.flood.messagesPerSecond = 100;
    config.flood.burstMessages = 200;
    RoomServerFixture f(config);
    TestClient& a = f.InRoom("A", true);
    RawPeer& r = RawInRoom(f);
    // All the calls travel in one packet, so the pace of the test loop cannot spread them out and
    // let the allowance recover.
    MessageBatch flood;
    for (int i = 0; i < 400; ++i) flood.Add(RemoteCallMsg{7, "Spam", RpcTarget::Others, 0, {}});
    r.SendBytes(flood.Take());
    ASSERT_TRUE(f.PumpUntil([&] { return r.WasDisconnected(); }));
    EXPECT_EQ(r.DisconnectData(), static_cast<uint32_t>(ErrorCode::Flood));
    ASSERT_TRUE(f.PumpUntil([&] { return !a.events.Lines("player left 2").empty(); }));
    // Calls within the allowance may still be relayed before the cut, so the test sets an upper
    // bound instead of an exact number.
    EXPECT_LE(a.events.Lines("rpc Spam").size(), 200u);
}

// Short resend intervals make the server give up on a silent peer within a couple of seconds. They
// have to be set before the fixture is built, because its constructor starts the server.
TEST(RoomServerSecurity, AVanishedPeerTimesOutAndIsCleanedUp) {
    RoomServerConfig config = RoomServerFixture::Quiet();
    config.resend.minResendIntervalMs = 20;  // budget of 18 intervals: 0.36 s .. 1.8 s
    config.resend.maxResendIntervalMs = 100;
    // Pings give the server something that needs an acknowledgement even when the room is idle;
    // the missing replies are what reveal the silence.
    config.resend.pingIntervalMs = 50;
    RoomServerFixture f(config);
    TestClient& a = f.InRoom("A", true);
    TestClient& b = f.InRoom("B", false);
    int32_t car = b.client.Instantiate("CarBlue", {}, {}).at(0);
    // Services B once so that the spawn request gets moving before the wait begins.
    b.client.Service();
    ASSERT_TRUE(f.PumpUntil([&] { return a.client.GetViewOwner(car) == 2; }));

    // B stops answering without a goodbye: only A is pumped from now on.
    std::unique_ptr<TestClient> vanished = std::move(f.clients.back());
    // The moved-from slot is now null and PumpUntil would dereference it, so it is removed. The
    // client itself stays alive in the local pointer, which keeps its destructor from ending the
    // connection early.
    f.clients.pop_back();
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(f.PumpUntil([&] { return !a.events.Lines("player left 2").empty(); }, 10));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 3.0);
    // The lower bound sits just under the shortest budget of 0.36 s and shows that B was timed
    // out, not seen leaving at once.
    EXPECT_GT(took, 0.3);
    // Actor numbers start at 1 here, so 0 means that no player destroyed the car: it went with its
    // owner.
    EXPECT_FALSE(a.events.Lines("destroy " + std::to_string(car) + " by 0").empty());
    EXPECT_TRUE(f.PumpUntil([&] { return f.Server().GetStats().rooms == 1 && f.Server().GetStats().players == 1; }));
}
