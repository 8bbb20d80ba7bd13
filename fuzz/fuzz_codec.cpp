// libFuzzer target: the room wire codec and every message decoder, fed arbitrary packets.
// Any crash, leak, out-of-bounds read or undefined behaviour here is a bug a peer could trigger.
#include <cstddef>
#include <cstdint>
#include <string>

#include "roomservice/FrameReader.h"
#include "roomservice/MessageBatch.h"
#include "roomservice/Protocol.h"
#include "roomservice/WireReader.h"
#include "roomservice/WireWriter.h"

using namespace vx::room;

namespace {

// Tests a message type by round trip, with no table of expected values: f decodes to m, m is
// encoded into once, and those bytes must decode to an m2 that encodes identically. A mismatch
// reaches __builtin_trap, which kills the process so that libFuzzer records the input as a crash.
template <typename M>
void Decode(const Frame& f, const CodecLimits& limits) {
    M m;
    std::string error;
    // Refusal is a normal result for arbitrary bytes, so it returns without trapping.
    if (!DecodeFrame(f, m, limits, error)) return;
    // What decodes must survive encoding: encode, decode and encode again to the same bytes.
    std::vector<uint8_t> once = MessageBatch::Encode(m);
    // The cap here is 1u << 24, or 16777216 bytes, in place of the limits.maxMessageBytes applied
    // to the incoming packet. The reader is given a pointer into once, so once must not be resized
    // while it is in use.
    FrameReader again(once.data(), once.size(), 1u << 24);
    Frame g;
    M m2;
    // Next must run first because it fills the g that DecodeFrame reads, and || keeps that order.
    // These bytes come from the encoder itself, so a refusal traps here.
    if (!again.Next(g) || !DecodeFrame(g, m2, limits, error)) __builtin_trap();
    // Comparing bytes needs no operator== on the message types. The reference is the first
    // encoding and not the input, so a packet that spells the same message differently does not
    // trap.
    if (MessageBatch::Encode(m2) != once) __builtin_trap();
}

// Picks the message type for the frame's opcode. There is no default, so a frame whose opcode has
// no case is skipped and the caller's loop moves on; a new message is only fuzzed once it has a
// case here.
void DecodeAny(const Frame& f, const CodecLimits& limits) {
    switch (f.op) {
        case OpCode::Hello: Decode<HelloMsg>(f, limits); break;
        case OpCode::JoinRandom: Decode<JoinRandomMsg>(f, limits); break;
        case OpCode::CreateRoom: Decode<CreateRoomMsg>(f, limits); break;
        case OpCode::LeaveRoom: Decode<LeaveRoomMsg>(f, limits); break;
        case OpCode::SetPlayerProperties: Decode<SetPlayerPropertiesMsg>(f, limits); break;
        case OpCode::SetNickname: Decode<SetNicknameMsg>(f, limits); break;
        case OpCode::SetRoomFlags: Decode<SetRoomFlagsMsg>(f, limits); break;
        case OpCode::Instantiate: Decode<InstantiateMsg>(f, limits); break;
        case OpCode::Destroy: Decode<DestroyMsg>(f, limits); break;
        case OpCode::RemoteCall: Decode<RemoteCallMsg>(f, limits); break;
        case OpCode::RaiseEvent: Decode<RaiseEventMsg>(f, limits); break;
        case OpCode::Stream: Decode<StreamMsg>(f, limits); break;
        case OpCode::Ping: Decode<PingMsg>(f, limits); break;
        case OpCode::JoinOrCreate: Decode<JoinOrCreateMsg>(f, limits); break;
        case OpCode::Welcome: Decode<WelcomeMsg>(f, limits); break;
        case OpCode::Rejected: Decode<RejectedMsg>(f, limits); break;
        case OpCode::JoinedRoom: Decode<JoinedRoomMsg>(f, limits); break;
        case OpCode::JoinFailed: Decode<JoinFailedMsg>(f, limits); break;
        case OpCode::LeftRoom: Decode<LeftRoomMsg>(f, limits); break;
        case OpCode::PlayerJoined: Decode<PlayerJoinedMsg>(f, limits); break;
        case OpCode::PlayerLeft: Decode<PlayerLeftMsg>(f, limits); break;
        case OpCode::PlayerProperties: Decode<PlayerPropertiesMsg>(f, limits); break;
        case OpCode::PlayerNickname: Decode<PlayerNicknameMsg>(f, limits); break;
        case OpCode::RoomFlags: Decode<RoomFlagsMsg>(f, limits); break;
        case OpCode::MasterChanged: Decode<MasterChangedMsg>(f, limits); break;
        case OpCode::Instantiated: Decode<InstantiatedMsg>(f, limits); break;
        case OpCode::Destroyed: Decode<DestroyedMsg>(f, limits); break;
        case OpCode::RemoteCallDelivered: Decode<RemoteCallDeliveredMsg>(f, limits); break;
        case OpCode::EventDelivered: Decode<EventDeliveredMsg>(f, limits); break;
        case OpCode::StreamDelivered: Decode<StreamDeliveredMsg>(f, limits); break;
        case OpCode::Pong: Decode<PongMsg>(f, limits); break;
        case OpCode::Error: Decode<ErrorMsg>(f, limits); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CodecLimits limits;
    // A whole packet as the server reads it.
    FrameReader frames(data, size, limits.maxMessageBytes);
    Frame f;
    while (frames.Next(f)) DecodeAny(f, limits);
    // The same bytes as a bare typed value: decode, re-encode, decode again to the same value.
    WireReader r(data, size, limits);
    // This reader starts at data again, however far the frame loop got. v counts only if Ok holds
    // after the read.
    Value v = r.TypedValue();
    if (r.Ok()) {
        std::vector<uint8_t> bytes;
        WireWriter(bytes).TypedValue(v);
        WireReader again(bytes.data(), bytes.size(), limits);
        // The value must be read before Ok is asked, as Ok reports on that read; the left operand
        // of || runs first.
        if (!(again.TypedValue() == v) || !again.Ok()) __builtin_trap();
    }
    return 0;
}
