/*
 * Turns each protocol message into bytes and back, and names the codes for people to read. Each
 * Write and its Read list the same fields in the same order, with no tags between them, so a field
 * added or moved on one side must change on the other too. Reads return nothing: a bad value is
 * recorded in the WireReader, and the caller has to check it before using the message. String and
 * list limits are applied when reading, not when writing. The relay types share these layouts but
 * carry the payload as encoded bytes.
 */
#include "roomservice/Protocol.h"

#include <fmt/format.h>

#include "roomservice/WireReader.h"
#include "roomservice/WireWriter.h"

namespace vx::room {

// The switch has no default, so a compiler can warn about an opcode without a name. Values outside
// the enum, such as 40, reach the last return.
const char* OpCodeName(OpCode op) {
    switch (op) {
        case OpCode::Hello: return "Hello";
        case OpCode::JoinRandom: return "JoinRandom";
        case OpCode::CreateRoom: return "CreateRoom";
        case OpCode::LeaveRoom: return "LeaveRoom";
        case OpCode::SetPlayerProperties: return "SetPlayerProperties";
        case OpCode::SetNickname: return "SetNickname";
        case OpCode::SetRoomFlags: return "SetRoomFlags";
        case OpCode::Instantiate: return "Instantiate";
        case OpCode::Destroy: return "Destroy";
        case OpCode::RemoteCall: return "RemoteCall";
        case OpCode::RaiseEvent: return "RaiseEvent";
        case OpCode::Stream: return "Stream";
        case OpCode::Ping: return "Ping";
        case OpCode::JoinOrCreate: return "JoinOrCreate";
        case OpCode::Welcome: return "Welcome";
        case OpCode::Rejected: return "Rejected";
        case OpCode::JoinedRoom: return "JoinedRoom";
        case OpCode::JoinFailed: return "JoinFailed";
        case OpCode::LeftRoom: return "LeftRoom";
        case OpCode::PlayerJoined: return "PlayerJoined";
        case OpCode::PlayerLeft: return "PlayerLeft";
        case OpCode::PlayerProperties: return "PlayerProperties";
        case OpCode::PlayerNickname: return "PlayerNickname";
        case OpCode::RoomFlags: return "RoomFlags";
        case OpCode::MasterChanged: return "MasterChanged";
        case OpCode::Instantiated: return "Instantiated";
        case OpCode::Destroyed: return "Destroyed";
        case OpCode::RemoteCallDelivered: return "RemoteCallDelivered";
        case OpCode::EventDelivered: return "EventDelivered";
        case OpCode::StreamDelivered: return "StreamDelivered";
        case OpCode::Pong: return "Pong";
        case OpCode::Error: return "Error";
    }
    return "Unknown";
}

// Gives a phrase that can be put in a message, not the enumerator's name. A value past the list,
// such as 19, gives "unknown error".
const char* ErrorCodeName(ErrorCode code) {
    switch (code) {
        case ErrorCode::None: return "none";
        case ErrorCode::ProtocolMismatch: return "protocol version mismatch";
        case ErrorCode::BadHandshake: return "bad handshake";
        case ErrorCode::NotInRoom: return "not in a room";
        case ErrorCode::AlreadyInRoom: return "already in a room";
        case ErrorCode::NoMatchingRoom: return "no open room";
        case ErrorCode::RoomFull: return "room full";
        case ErrorCode::RoomClosed: return "room closed";
        case ErrorCode::BadArgument: return "bad argument";
        case ErrorCode::NotAllowed: return "not allowed";
        case ErrorCode::UnknownView: return "unknown view";
        case ErrorCode::ViewIdInUse: return "view id in use";
        case ErrorCode::ViewIdOutOfRange: return "view id outside the sender's range";
        case ErrorCode::Flood: return "too many messages";
        case ErrorCode::Malformed: return "malformed message";
        case ErrorCode::ServerFull: return "server full";
        case ErrorCode::ServerStopping: return "server stopping";
        case ErrorCode::UnknownPlayer: return "unknown player";
        case ErrorCode::Idle: return "idle too long";
    }
    return "unknown error";
}

// The buffered targets are 4, 5 and 7, with the unbuffered AllViaServer at 6 between them, so a
// range test would not do.
bool IsBuffered(RpcTarget t) {
    return t == RpcTarget::AllBuffered || t == RpcTarget::OthersBuffered || t == RpcTarget::AllBufferedViaServer;
}

namespace {

// Reads a one-byte enum whose values run from 0 to count - 1 without gaps; a new enumerator needs
// its count raised, or it is refused here. With kRpcTargetCount at 8, byte 7 is
// AllBufferedViaServer, while byte 8 fails the reader and yields value 0, All. The result is
// therefore a listed enumerator even on failure, and only the reader tells the two cases apart.
template <typename E>
E ReadEnum(WireReader& r, uint8_t count, const char* what) {
    uint8_t v = r.U8();
    if (r.Ok() && v >= count) r.Fail(fmt::format("bad {} {}", what, v));
    return static_cast<E>(v < count ? v : 0);
}

// Accepts just the client's opcodes, 1 to 14, since the field names the request being answered.
// The upper bound is the last request, JoinOrCreate, and must move when another is added after it.
// Unlike ReadEnum, it returns the byte unchanged after a failure.
OpCode ReadRequestOp(WireReader& r) {
    uint8_t v = r.U8();
    if (r.Ok() && (v < static_cast<uint8_t>(OpCode::Hello) || v > static_cast<uint8_t>(OpCode::JoinOrCreate))) {
        r.Fail(fmt::format("bad request opcode {}", v));
    }
    return static_cast<OpCode>(v);
}

// Shared by JoinedRoomMsg and PlayerJoinedMsg, so a player looks the same in the first list and in
// a later join.
void WritePlayer(WireWriter& w, const PlayerInfo& p) {
    w.I32(p.actor);
    w.String(p.nickname);
    w.TypedTable(p.properties);
}

void ReadPlayer(WireReader& r, PlayerInfo& p) {
    p.actor = r.I32();
    p.nickname = r.String(kMaxNicknameBytes);
    p.properties = r.TypedTable();
}

}  // namespace

void HelloMsg::Write(WireWriter& w) const {
    w.U16(protocolVersion);
    w.String(gameVersion);
    w.String(userId);
    w.String(nickname);
}
// A differing protocolVersion is no decoding failure: it is stored as read, for the caller to
// compare.
void HelloMsg::Read(WireReader& r) {
    protocolVersion = r.U16();
    gameVersion = r.String(kMaxVersionBytes);
    userId = r.String(kMaxUserIdBytes);
    nickname = r.String(kMaxNicknameBytes);
}

void JoinRandomMsg::Write(WireWriter& w) const { w.TypedTable(playerProperties); }
void JoinRandomMsg::Read(WireReader& r) { playerProperties = r.TypedTable(); }

// JoinOrCreateMsg inherits this pair, so a change of layout here changes both requests.
void CreateRoomMsg::Write(WireWriter& w) const {
    w.U8(capacity);
    w.Bool(open);
    w.Bool(visible);
    w.TypedTable(playerProperties);
}
void CreateRoomMsg::Read(WireReader& r) {
    // The range is not judged here: 0, which means kMaxPlayersPerRoom, is handed on as 0.
    capacity = r.U8();
    open = r.Bool();
    visible = r.Bool();
    playerProperties = r.TypedTable();
}

// The table holds only the changes, with nulls for the keys to remove, so nulls must not be
// filtered out before sending.
void SetPlayerPropertiesMsg::Write(WireWriter& w) const { w.TypedTable(changes); }
void SetPlayerPropertiesMsg::Read(WireReader& r) { changes = r.TypedTable(); }

void SetNicknameMsg::Write(WireWriter& w) const { w.String(nickname); }
void SetNicknameMsg::Read(WireReader& r) { nickname = r.String(kMaxNicknameBytes); }

// Both flags are sent each time, so a sender that changes one must fill in the current value of
// the other.
void SetRoomFlagsMsg::Write(WireWriter& w) const {
    w.Bool(open);
    w.Bool(visible);
}
void SetRoomFlagsMsg::Read(WireReader& r) {
    open = r.Bool();
    visible = r.Bool();
}

// Also forms the tail of InstantiatedMsg, so this layout is used in both directions.
void InstantiateMsg::Write(WireWriter& w) const {
    w.String(templateName);
    w.Vector3(position);
    w.Quaternion(rotation);
    w.U8(group);
    w.Bool(roomOwned);
    w.VarU32(static_cast<uint32_t>(viewIds.size()));
    for (int32_t id : viewIds) w.I32(id);
    w.TypedValue(data);
}
void InstantiateMsg::Read(WireReader& r) {
    templateName = r.String(kMaxTemplateNameBytes);
    position = r.Vector3();
    rotation = r.Quaternion();
    group = r.U8();
    roomOwned = r.Bool();
    uint32_t n = r.Count(4);
    // Zero is refused because the first id names the object; 16 ids pass and 17 fail.
    if (r.Ok() && (n == 0 || n > kMaxViewsPerObject)) r.Fail(fmt::format("{} view ids per object", n));
    viewIds.clear();
    // The Ok() test stops the loop at the first failed read, and skips it when the count was
    // refused above.
    for (uint32_t i = 0; i < n && r.Ok(); ++i) viewIds.push_back(r.I32());
    data = r.TypedValue();
}

void DestroyMsg::Write(WireWriter& w) const { w.I32(viewId); }
void DestroyMsg::Read(WireReader& r) { viewId = r.I32(); }

void RemoteCallMsg::Write(WireWriter& w) const {
    w.I32(viewId);
    w.String(method);
    w.U8(static_cast<uint8_t>(target));
    // Written for every target, though only Player uses it, so that args has a fixed place after
    // it.
    w.I32(targetActor);
    w.TypedArray(args);
}
// RemoteCallRelay::Read decodes the same frame; its field order and checks must stay in step with
// these.
void RemoteCallMsg::Read(WireReader& r) {
    viewId = r.I32();
    method = r.String(kMaxMethodNameBytes);
    target = ReadEnum<RpcTarget>(r, kRpcTargetCount, "remote call target");
    targetActor = r.I32();
    args = r.TypedArray();
}

void RaiseEventMsg::Write(WireWriter& w) const {
    w.U8(code);
    w.U8(static_cast<uint8_t>(receivers));
    w.U8(static_cast<uint8_t>(caching));
    w.TypedValue(payload);
}
void RaiseEventMsg::Read(WireReader& r) {
    code = r.U8();
    receivers = ReadEnum<EventReceivers>(r, kEventReceiversCount, "event receivers");
    caching = ReadEnum<EventCaching>(r, kEventCachingCount, "event caching");
    payload = r.TypedValue();
}

void StreamMsg::Write(WireWriter& w) const {
    w.I32(viewId);
    w.TypedArray(data);
}
void StreamMsg::Read(WireReader& r) {
    viewId = r.I32();
    data = r.TypedArray();
}

// Notes the cursor before and after skipping the array: if the skip moves it 12 bytes, dataSize is
// 12. data points into the received frame, which must outlive this object. After a failure
// dataSize is 0 but data may still be set, so test the reader and not the pointer.
void StreamRelay::Read(WireReader& r) {
    viewId = r.I32();
    data = r.Cursor();
    r.SkipTypedArray();
    dataSize = r.Ok() ? static_cast<size_t>(r.Cursor() - data) : 0;
}

void RemoteCallRelay::Read(WireReader& r) {
    viewId = r.I32();
    // A view, not a copy: like args, it is valid only as long as the frame.
    method = r.StringView(kMaxMethodNameBytes);
    target = ReadEnum<RpcTarget>(r, kRpcTargetCount, "remote call target");
    targetActor = r.I32();
    args = r.Cursor();
    r.SkipTypedArray();
    argsSize = r.Ok() ? static_cast<size_t>(r.Cursor() - args) : 0;
}

// The value is the client's own clock; PongMsg carries it back beside the server's time, so the
// client can measure the round trip without remembering each ping.
void PingMsg::Write(WireWriter& w) const { w.F64(clientTimeMs); }
void PingMsg::Read(WireReader& r) { clientTimeMs = r.F64(); }

void WelcomeMsg::Write(WireWriter& w) const {
    w.U16(protocolVersion);
    w.U64(serverTimeUs);
}
void WelcomeMsg::Read(WireReader& r) {
    protocolVersion = r.U16();
    serverTimeUs = r.U64();
}

void RejectedMsg::Write(WireWriter& w) const {
    w.U8(static_cast<uint8_t>(code));
    w.String(message);
}
void RejectedMsg::Read(WireReader& r) {
    // An unlisted code leaves None here and fails the reader, so None alone does not prove a
    // well-formed message.
    code = ReadEnum<ErrorCode>(r, kErrorCodeCount, "error code");
    message = r.String(kMaxMessageTextBytes);
}

void JoinedRoomMsg::Write(WireWriter& w) const {
    w.String(roomName);
    w.I32(actor);
    w.I32(master);
    w.U8(capacity);
    w.Bool(open);
    w.Bool(visible);
    w.U64(serverTimeUs);
    w.VarU32(static_cast<uint32_t>(players.size()));
    for (const PlayerInfo& p : players) WritePlayer(w, p);
}
void JoinedRoomMsg::Read(WireReader& r) {
    roomName = r.String(kMaxRoomNameBytes);
    actor = r.I32();
    master = r.I32();
    capacity = r.U8();
    open = r.Bool();
    visible = r.Bool();
    serverTimeUs = r.U64();
    uint32_t n = r.Count(6);
    if (r.Ok() && n > kMaxPlayersPerRoom) r.Fail(fmt::format("{} players in a room", n));
    // Drops players left from an earlier Read into the same object.
    players.clear();
    // Each player is filled in place before the next is added, since growing the vector can move
    // the elements. A failure midway leaves the players read so far, the last perhaps incomplete.
    for (uint32_t i = 0; i < n && r.Ok(); ++i) ReadPlayer(r, players.emplace_back());
}

void JoinFailedMsg::Write(WireWriter& w) const {
    w.U8(static_cast<uint8_t>(request));
    w.U8(static_cast<uint8_t>(code));
    w.String(message);
}
void JoinFailedMsg::Read(WireReader& r) {
    request = ReadRequestOp(r);
    code = ReadEnum<ErrorCode>(r, kErrorCodeCount, "error code");
    message = r.String(kMaxMessageTextBytes);
}

void PlayerJoinedMsg::Write(WireWriter& w) const { WritePlayer(w, player); }
void PlayerJoinedMsg::Read(WireReader& r) { ReadPlayer(r, player); }

void PlayerLeftMsg::Write(WireWriter& w) const { w.I32(actor); }
void PlayerLeftMsg::Read(WireReader& r) { actor = r.I32(); }

// Puts the actor before the same kind of table as SetPlayerPropertiesMsg, because the receiver
// must know whose properties changed.
void PlayerPropertiesMsg::Write(WireWriter& w) const {
    w.I32(actor);
    w.TypedTable(changes);
}
void PlayerPropertiesMsg::Read(WireReader& r) {
    actor = r.I32();
    changes = r.TypedTable();
}

void PlayerNicknameMsg::Write(WireWriter& w) const {
    w.I32(actor);
    w.String(nickname);
}
void PlayerNicknameMsg::Read(WireReader& r) {
    actor = r.I32();
    nickname = r.String(kMaxNicknameBytes);
}

void RoomFlagsMsg::Write(WireWriter& w) const {
    w.Bool(open);
    w.Bool(visible);
}
void RoomFlagsMsg::Read(WireReader& r) {
    open = r.Bool();
    visible = r.Bool();
}

void MasterChangedMsg::Write(WireWriter& w) const { w.I32(master); }
void MasterChangedMsg::Read(WireReader& r) { master = r.I32(); }

void InstantiatedMsg::Write(WireWriter& w) const {
    w.I32(owner);
    w.I32(creator);
    w.U64(serverTimeUs);
    // Nested without an opcode or length of its own. Its Read applies the same limits, so a bad
    // view count fails the whole message.
    object.Write(w);
}
void InstantiatedMsg::Read(WireReader& r) {
    owner = r.I32();
    creator = r.I32();
    serverTimeUs = r.U64();
    object.Read(r);
}

void DestroyedMsg::Write(WireWriter& w) const {
    w.I32(viewId);
    w.I32(byActor);
}
void DestroyedMsg::Read(WireReader& r) {
    viewId = r.I32();
    byActor = r.I32();
}

// Carries no target, only the sender. RemoteCallDeliveredRelay::Write produces the same frame, so
// the two must change together.
void RemoteCallDeliveredMsg::Write(WireWriter& w) const {
    w.I32(viewId);
    w.String(method);
    w.I32(sender);
    w.U64(serverTimeUs);
    w.TypedArray(args);
}
void RemoteCallDeliveredMsg::Read(WireReader& r) {
    viewId = r.I32();
    method = r.String(kMaxMethodNameBytes);
    sender = r.I32();
    serverTimeUs = r.U64();
    args = r.TypedArray();
}

void EventDeliveredMsg::Write(WireWriter& w) const {
    w.U8(code);
    w.I32(sender);
    w.U64(serverTimeUs);
    w.TypedValue(payload);
}
void EventDeliveredMsg::Read(WireReader& r) {
    code = r.U8();
    sender = r.I32();
    serverTimeUs = r.U64();
    payload = r.TypedValue();
}

void StreamDeliveredMsg::Write(WireWriter& w) const {
    w.I32(viewId);
    w.I32(sender);
    w.U64(serverTimeUs);
    w.TypedArray(data);
}
void StreamDeliveredMsg::Read(WireReader& r) {
    viewId = r.I32();
    sender = r.I32();
    serverTimeUs = r.U64();
    data = r.TypedArray();
}

// Must match StreamDeliveredMsg::Write field for field, because StreamDeliveredMsg::Read decodes
// both. The bytes are already an encoded array and are copied as they are; the size 0 left by a
// failed StreamRelay::Read would give a frame without its array.
void StreamDeliveredRelay::Write(WireWriter& w) const {
    w.I32(viewId);
    w.I32(sender);
    w.U64(serverTimeUs);
    w.Bytes(data, dataSize);
}

void RemoteCallDeliveredRelay::Write(WireWriter& w) const {
    w.I32(viewId);
    w.String(method);
    w.I32(sender);
    w.U64(serverTimeUs);
    // args must still point into a live frame here, as nothing before this line copies it.
    w.Bytes(args, argsSize);
}

void PongMsg::Write(WireWriter& w) const {
    w.F64(clientTimeMs);
    w.U64(serverTimeUs);
}
void PongMsg::Read(WireReader& r) {
    clientTimeMs = r.F64();
    serverTimeUs = r.U64();
}

// Has the same layout as JoinFailedMsg, and only the opcode tells them apart; request says which
// operation the code belongs to.
void ErrorMsg::Write(WireWriter& w) const {
    w.U8(static_cast<uint8_t>(request));
    w.U8(static_cast<uint8_t>(code));
    w.String(message);
}
void ErrorMsg::Read(WireReader& r) {
    request = ReadRequestOp(r);
    code = ReadEnum<ErrorCode>(r, kErrorCodeCount, "error code");
    message = r.String(kMaxMessageTextBytes);
}

}  // namespace vx::room
