// [RoomService][Codec] typed values keep their exact type; hostile bytes give errors, not UB.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "roomservice/ClockProbe.h"
#include "roomservice/FrameReader.h"
#include "roomservice/MessageBatch.h"
#include "roomservice/Protocol.h"
#include "roomservice/ResendSettings.h"
#include "roomservice/WireReader.h"
#include "roomservice/WireWriter.h"

using namespace vx::room;

namespace {

// Encodes v and decodes it again. AtEnd checks that the reader used up what the writer produced; a
// decoder that stopped early could otherwise return an equal value and leave bytes for the next
// field to trip over. The limits bind the reader only, since the writer is given none.
Value RoundTrip(const Value& v, const CodecLimits& limits = {}) {
    std::vector<uint8_t> bytes;
    WireWriter(bytes).TypedValue(v);
    // Made after the writer has finished: the reader gets a raw pointer, which would dangle if the
    // vector grew later.
    WireReader r(bytes.data(), bytes.size(), limits);
    Value out = r.TypedValue();
    EXPECT_TRUE(r.Ok()) << r.Error();
    EXPECT_TRUE(r.AtEnd());
    return out;
}

// Wraps the int 1 in depth arrays: Nested(0) is the bare int, Nested(2) is [[1]].
Value Nested(int depth) {
    Value v = int32_t{1};
    for (int i = 0; i < depth; ++i) v = Array{v};
    return v;
}

}  // namespace

TEST(RoomServiceCodec, EveryTypeRoundTripsWithItsExactType) {
    Table inner;
    inner[TableKey{int32_t{3}}] = Value(int64_t{3});
    inner[TableKey{std::string("3")}] = Value(3.0f);  // same digits, different key
    // Several rows differ in type alone, such as the four fives in one array. The string with a
    // zero byte is built with its length, 5, because a plain C string would end at the h. 1 << 40
    // does not fit in 32 bits, so a narrowed int64 would show.
    const std::vector<Value> cases = {
        Value(),
        Value(true),
        Value(false),
        Value(int32_t{-7}),
        Value(std::numeric_limits<int32_t>::min()),
        Value(int64_t{1} << 40),
        Value(std::numeric_limits<int64_t>::min()),
        Value(1.5f),
        Value(-0.0f),
        Value(std::numeric_limits<float>::quiet_NaN()),
        Value(2.25),
        Value(std::string()),
        Value(std::string("h\0llo", 5)),
        Value(Vec3{1, -2, 3.5f}),
        Value(Quat{0, 0.7071f, 0, 0.7071f}),
        Value(Array{}),
        Value(Array{Value(int32_t{5}), Value(int64_t{5}), Value(5.0f), Value(5.0), Value("5")}),
        Value(inner),
        Value(Table{{TableKey{std::string("NetworkMessage_EventName")}, Value("X")},
                    {TableKey{std::string("NetworkMessage_EventValue")}, Value(Array{Value(inner), Value()})}}),
    };
    for (const Value& v : cases) {
        Value back = RoundTrip(v);
        EXPECT_EQ(back.GetType(), v.GetType()) << v.ToString();
        // The NaN row passes only if Value's equality counts two NaNs as equal, which the float
        // operator == does not.
        EXPECT_EQ(back, v) << v.ToString() << " came back as " << back.ToString();
    }
    // The keys 3 and "3" hold different value types, so these lookups would reveal keys that were
    // merged, swapped or turned into one another.
    Value fromInner = RoundTrip(Value(inner));
    EXPECT_EQ(fromInner.Get<Table>()->size(), 2u);
    EXPECT_TRUE(fromInner.Get<Table>()->at(TableKey{int32_t{3}}).Is<int64_t>());
    EXPECT_TRUE(fromInner.Get<Table>()->at(TableKey{std::string("3")}).Is<float>());
}

TEST(RoomServiceCodec, NestingUpToTheLimitDecodesAndOneMoreFails) {
    CodecLimits limits;
    // The limit counts the containers and not the int inside them: eight arrays around a 1 decode,
    // nine do not.
    limits.maxDepth = 8;
    EXPECT_EQ(RoundTrip(Nested(8), limits), Nested(8));
    std::vector<uint8_t> bytes;
    // The writer encodes the ninth level without complaint; the refusal has to come from the
    // reader.
    WireWriter(bytes).TypedValue(Nested(9));
    WireReader r(bytes.data(), bytes.size(), limits);
    r.TypedValue();
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.Error().find("nesting"), std::string::npos) << r.Error();
}

// Each case is a value's bytes that a decoder must refuse with a reason.
TEST(RoomServiceCodec, MalformedValuesAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expect;  // part of the error
    };
    // The first byte is the value's tag. Lengths and counts are varints, seven bits a byte with
    // the low bits first: ff ff 03 is 127 + 127 * 128 + 3 * 16384 = 65535. That string row expects
    // the limit error although its bytes are missing too, so the limit is checked before the
    // remaining size. Five varint bytes may carry 35 bits, and the top 0x1f needs a 33rd, hence
    // the overflow. An array count of 255 with one byte left is refused up front, before its
    // elements are read.
    const std::vector<Case> cases = {
        {"empty input", {}, "truncated"},
        {"unknown tag", {42}, "unknown value tag"},
        {"truncated int32", {2, 1, 2}, "truncated"},
        {"truncated double", {5, 0, 0, 0, 0}, "truncated"},
        {"bool byte 2", {1, 2}, "bad bool"},
        {"string longer than the input", {6, 10, 'a', 'b'}, "truncated"},
        {"string over the limit", {6, 0xff, 0xff, 0x03}, "over the limit"},
        {"varint of six bytes", {6, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, "varint"},
        {"varint overflowing 32 bits", {6, 0xff, 0xff, 0xff, 0xff, 0x1f}, "overflows"},
        {"array count beyond the bytes", {9, 0xff, 0x01, 0}, "cannot fit"},
        {"array count over the element limit", {9, 0x80, 0x80, 0x04}, "over the limit"},
        {"table key tag 7", {10, 1, 7, 0}, "key tag"},
        {"duplicate table key", {10, 2, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, "duplicate"},
        {"vector3 cut short", {7, 0, 0, 128, 63, 0, 0}, "truncated"},
    };
    for (const Case& c : cases) {
        // No limits are passed, so the defaults apply. For the empty case data() may be a null
        // pointer with size 0, which the reader has to accept without reading.
        WireReader r(c.bytes.data(), c.bytes.size());
        Value v = r.TypedValue();
        EXPECT_FALSE(r.Ok()) << c.name;
        EXPECT_NE(r.Error().find(c.expect), std::string::npos) << c.name << ": " << r.Error();
        EXPECT_TRUE(v.IsNull() || !r.Ok()) << c.name;
    }
}

// Packs three different messages into one batch and reads them back in the order they were added,
// each frame into a fresh message of its own type.
TEST(RoomServiceCodec, MessagesRoundTripThroughABatch) {
    RemoteCallMsg call;
    call.viewId = 10001;
    call.method = "OnReduceHealth";
    call.target = RpcTarget::AllBufferedViaServer;
    call.args = {Value(12.5f)};
    InstantiateMsg inst;
    inst.templateName = "CarBlue";
    inst.position = {1, 0, 2};
    inst.viewIds = {10001, 10002};
    inst.data = Value(Table{{TableKey{int32_t{0}}, Value("NO NAME")}});
    MessageBatch batch;
    batch.Add(HelloMsg{kProtocolVersion, "0.1.0", "device-1", "Ann"});
    batch.Add(inst);
    batch.Add(call);
    EXPECT_EQ(batch.Count(), 3u);

    FrameReader frames(batch.Data().data(), batch.Data().size(), CodecLimits{}.maxMessageBytes);
    Frame f;
    std::string error;
    // An assertion that stops the test, because the decoding below would otherwise work on a frame
    // that was not filled in.
    ASSERT_TRUE(frames.Next(f));
    HelloMsg hello;
    ASSERT_EQ(f.op, OpCode::Hello);
    ASSERT_TRUE(DecodeFrame(f, hello, {}, error)) << error;
    EXPECT_EQ(hello.nickname, "Ann");
    ASSERT_TRUE(frames.Next(f));
    InstantiateMsg inst2;
    ASSERT_TRUE(DecodeFrame(f, inst2, {}, error)) << error;
    EXPECT_EQ(inst2.viewIds, inst.viewIds);
    EXPECT_EQ(inst2.data, inst.data);
    ASSERT_TRUE(frames.Next(f));
    RemoteCallMsg call2;
    ASSERT_TRUE(DecodeFrame(f, call2, {}, error)) << error;
    EXPECT_EQ(call2.method, call.method);
    EXPECT_EQ(call2.target, RpcTarget::AllBufferedViaServer);
    // The argument went in as a float and must not come out widened to a double.
    EXPECT_TRUE(call2.args.at(0).Is<float>());
    // Next returns false both at the end of the packet and on a bad frame; Ok, checked next, is
    // what tells the two apart.
    EXPECT_FALSE(frames.Next(f));
    EXPECT_TRUE(frames.Ok());
}

TEST(RoomServiceCodec, MalformedFramesAndBodiesAreRefused) {
    // An encoded frame that is correct in itself, so that each variant made from it has one fault.
    // It starts with a three-byte little-endian length and the opcode; the length counts the
    // opcode and the body.
    std::vector<uint8_t> good = MessageBatch::Encode(RemoteCallMsg{5, "M", RpcTarget::Others, 0, {Value(int32_t{1})}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expect;
    };
    std::vector<uint8_t> trailing = good;
    // The length grows with the added byte. Without this the extra byte would lie outside the
    // frame, the body would decode normally, and the fault would belong to the next frame header.
    trailing[0] += 1;
    trailing.push_back(0);
    std::vector<uint8_t> badTarget = good;
    // Four header bytes, four for the view id, then the name's length byte and its one letter:
    // index 10 is the target.
    badTarget[4 + 4 + 2] = 99;  // after the view id and the method name "M"
    std::vector<uint8_t> noViews = MessageBatch::Encode(InstantiateMsg{"T", {}, {}, 0, false, {}, {}});
    // Faults that FrameReader must catch before a body is looked at. A length of 0 does not even
    // cover the opcode. Three ff bytes make 16777215, above the 65536 allowed below, and expect
    // the limit error rather than "runs past", so the limit is tested first.
    const std::vector<Case> frameCases = {
        {"header cut short", {3, 0}, "truncated frame header"},
        {"zero length", {0, 0, 0, 9}, "empty frame"},
        {"length past the packet", {50, 0, 0, 9, 1, 2}, "runs past"},
        {"length over the limit", {0xff, 0xff, 0xff, 9}, "over the limit"},
    };
    for (const Case& c : frameCases) {
        FrameReader frames(c.bytes.data(), c.bytes.size(), 64 * 1024);
        Frame f;
        EXPECT_FALSE(frames.Next(f)) << c.name;
        EXPECT_NE(frames.Error().find(c.expect), std::string::npos) << c.name << ": " << frames.Error();
    }
    const std::vector<Case> bodyCases = {
        {"trailing bytes", trailing, "trailing"},
        {"target out of range", badTarget, "remote call target"},
        {"truncated body", std::vector<uint8_t>{2, 0, 0, 10, 1}, "truncated"},
        {"object without view ids", noViews, "view ids"},
    };
    for (const Case& c : bodyCases) {
        FrameReader frames(c.bytes.data(), c.bytes.size(), 64 * 1024);
        Frame f;
        // These frames are well formed on the outside and have to get through here; the refusal
        // must come from DecodeFrame.
        ASSERT_TRUE(frames.Next(f)) << c.name << ": " << frames.Error();
        std::string error;
        // The opcode picks the message type. Each lambda declares its own message and is called on
        // the spot, so both branches give a bool.
        bool ok = f.op == OpCode::Instantiate ? [&] { InstantiateMsg m; return DecodeFrame(f, m, {}, error); }()
                                              : [&] { RemoteCallMsg m; return DecodeFrame(f, m, {}, error); }();
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
    }
}

// The server relays streams and call arguments without decoding them: its relay forms must
// accept exactly the bodies the full decoders accept, and what they write must decode to the
// same message. Valid bodies of every value type, then thousands of seeded byte mutations.
TEST(RoomServiceCodec, RelayFormsAcceptExactlyWhatTheDecodersAccept) {
    // The deepest argument is an array around Nested(2), three arrays in all, which leaves the
    // unmutated body within the depth limit set below.
    const Array args = {Value(true), Value(int32_t{-7}), Value(int64_t{1} << 40), Value(1.5f), Value(2.25),
                        Value("text"), Value(Vec3{1, 2, 3}), Value(Quat{}), Value(Array{Value(), Nested(2)}),
                        Value(Table{{TableKey{int32_t{4}}, Value("a")}, {TableKey{std::string("k")}, Value(Array{})}})};
    CodecLimits tight;
    tight.maxDepth = 4;  // so that mutated counts and tags meet the depth limit too
    uint32_t seed = 12345;
    // A linear congruential generator that wraps modulo 2^32, as unsigned arithmetic does. The
    // seed is fixed, so a mutation number in a failure message leads back to the same bytes on the
    // next run.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    int acceptedMutations = 0;
    for (OpCode op : {OpCode::Stream, OpCode::RemoteCall}) {
        std::vector<uint8_t> good = op == OpCode::Stream ? MessageBatch::Encode(StreamMsg{10001, args})
                                                         : MessageBatch::Encode(RemoteCallMsg{10001, "OnHit", RpcTarget::Player, 3, args});
        // Round 0 keeps the valid frame and must decode; the others damage a fresh copy, so
        // mutations do not pile up from round to round.
        for (int i = 0; i < 4000; ++i) {
            std::vector<uint8_t> bytes = good;
            if (i > 0) {
                // Even rounds change one byte and odd rounds one to three, past the four header
                // bytes. Since C++17 the right side of an assignment is evaluated first, so the
                // new byte is drawn before its position and the sequence does not depend on the
                // compiler. The byte is taken from bits 16 to 23, as the lowest bits of such a
                // generator repeat soonest.
                for (uint32_t k = 0, n = i % 2 == 0 ? 1 : 1 + next() % 3; k < n; ++k) bytes[4 + next() % (bytes.size() - 4)] = static_cast<uint8_t>(next() >> 16);
                // The remainder is below the old body size, so the body gets shorter and may
                // become empty.
                if (i % 7 == 0) bytes.resize(4 + next() % (bytes.size() - 4));  // cut short
                // Opcode and body without the three length bytes: a frame with an empty body has
                // length 1.
                uint32_t len = static_cast<uint32_t>(bytes.size() - 3);
                bytes[0] = static_cast<uint8_t>(len);
                bytes[1] = static_cast<uint8_t>(len >> 8);
                bytes[2] = static_cast<uint8_t>(len >> 16);
            }
            // Built by hand with the loop's opcode, so the body goes straight to DecodeFrame and
            // FrameReader plays no part.
            Frame f{op, bytes.data() + 4, bytes.size() - 4};
            std::string fullError, relayError;
            std::vector<uint8_t> delivered;
            bool full = false, relay = false;
            Array decoded, redecoded;
            int32_t viewId = 0;
            if (op == OpCode::Stream) {
                StreamMsg m;
                StreamRelay r;
                full = DecodeFrame(f, m, tight, fullError);
                relay = DecodeFrame(f, r, tight, relayError);
                decoded = m.data;
                viewId = m.viewId;
                // Encoded inside the branch because r ends with it. The relay passes on the
                // argument bytes and their size undecoded; 2 and 99 are the sender and server time
                // looked for below.
                if (relay) MessageBatch::EncodeInto(StreamDeliveredRelay{r.viewId, 2, 99, r.data, r.dataSize}, delivered);
            } else {
                RemoteCallMsg m;
                RemoteCallRelay r;
                full = DecodeFrame(f, m, tight, fullError);
                relay = DecodeFrame(f, r, tight, relayError);
                decoded = m.args;
                viewId = m.viewId;
                if (relay) {
                    // The delivered form is built without target and target actor, so this is
                    // where they are compared.
                    EXPECT_EQ(r.method, m.method);
                    EXPECT_EQ(r.target, m.target);
                    EXPECT_EQ(r.targetActor, m.targetActor);
                    MessageBatch::EncodeInto(RemoteCallDeliveredRelay{r.viewId, r.method, 2, 99, r.args, r.argsSize}, delivered);
                }
            }
            // Stops at the first disagreement and prints both errors; a side that accepted has an
            // empty one unless it wrote a message anyway.
            ASSERT_EQ(full, relay) << OpCodeName(op) << " mutation " << i << ": " << fullError << " / " << relayError;
            ASSERT_TRUE(i > 0 || full) << fullError;
            if (!full) {
                // A refused body must also give the same reason in both forms.
                EXPECT_EQ(fullError, relayError) << OpCodeName(op) << " mutation " << i;
                // Nothing needs to be delivered for a refused body. Going on would take size() - 4
                // of an empty vector, which wraps to a huge size.
                continue;
            }
            // Adds 1 for a mutated round and 0 for round 0, so the two unmutated frames do not
            // help to meet the bound at the end.
            acceptedMutations += i > 0;
            Frame out{op == OpCode::Stream ? OpCode::StreamDelivered : OpCode::RemoteCallDelivered, delivered.data() + 4, delivered.size() - 4};
            std::string error;
            if (op == OpCode::Stream) {
                StreamDeliveredMsg d;
                ASSERT_TRUE(DecodeFrame(out, d, tight, error)) << error;
                EXPECT_EQ(d.viewId, viewId);
                EXPECT_EQ(d.sender, 2);
                EXPECT_EQ(d.serverTimeUs, 99u);
                redecoded = d.data;
            } else {
                RemoteCallDeliveredMsg d;
                ASSERT_TRUE(DecodeFrame(out, d, tight, error)) << error;
                EXPECT_EQ(d.viewId, viewId);
                EXPECT_EQ(d.sender, 2);
                redecoded = d.args;
            }
            // Mutated bytes can form a NaN, so this too depends on Value's equality treating NaNs
            // as equal.
            EXPECT_EQ(Value(redecoded), Value(decoded)) << OpCodeName(op) << " mutation " << i;
        }
    }
    // Out of 2 * 3999 = 7998 mutated frames. If almost none decoded, the loop would show only that
    // both forms refuse alike.
    EXPECT_GT(acceptedMutations, 20);  // the mutations reach past the first failing byte
}

TEST(RoomServiceCodec, TimeoutsFollowTheResendSettings) {
    EnetTimeouts d = DeriveEnetTimeouts(ResendSettings{});
    EXPECT_EQ(d.timeoutLimit, 16u);
    EXPECT_EQ(d.timeoutMinimumMs, 18u * 200);
    EXPECT_EQ(d.timeoutMaximumMs, 18u * 1000);
    ResendSettings noQuick;
    noQuick.quickResends = 0;
    // With quick resends off the wait doubles each time: the sum is 31 intervals, so 31 * 200 =
    // 6200 ms at the least, and the last term, 16, is also the timeout limit.
    noQuick.sentCountAllowance = 5;  // 1 + 2 + 4 + 8 + 16 intervals
    EnetTimeouts n = DeriveEnetTimeouts(noQuick);
    EXPECT_EQ(n.timeoutMinimumMs, 31u * 200);
    EXPECT_EQ(n.timeoutLimit, 16u);
}

TEST(RoomServiceCodec, ClockProbesRoundTripAndAnythingElseIsNotOne) {
    ClockProbe reply{true, 1234.5678, 987654321012ull};
    uint8_t bytes[ClockProbe::kSize];
    reply.Encode(bytes);
    ClockProbe back;
    ASSERT_TRUE(ClockProbe::Decode(bytes, sizeof bytes, back));
    EXPECT_TRUE(back.reply);
    // Compared exactly although 1234.5678 has no exact binary form: the probe has to carry the
    // double's bits, not a rounded number.
    EXPECT_EQ(back.clientSendMs, reply.clientSendMs);
    EXPECT_EQ(back.serverArrivalUs, reply.serverArrivalUs);

    struct Case {
        const char* what;
        // kSize is one past the last valid index, so it cannot be mistaken for a byte to change.
        size_t index;  // byte to change, or kSize for "one byte short"
        uint8_t value;
    };
    for (const Case& c : {Case{"one byte short", ClockProbe::kSize, 0}, Case{"magic", 2, 'V'},
                          Case{"ENet-looking header", 0, 0x00}, Case{"unknown kind", 7, 'x'}}) {
        uint8_t copy[ClockProbe::kSize];
        // Each row starts from the good probe and has one difference, so a refusal can only come
        // from that difference.
        std::copy(std::begin(bytes), std::end(bytes), copy);
        size_t size = sizeof copy;
        if (c.index == ClockProbe::kSize) {
            --size;
        } else {
            copy[c.index] = c.value;
        }
        EXPECT_FALSE(ClockProbe::Decode(copy, size, back)) << c.what;
    }
}
