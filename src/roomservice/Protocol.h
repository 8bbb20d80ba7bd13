#pragma once
// The room protocol: constants, operation codes and the layout of every message.
//
// Transport: ENet, two channels. Channel 0 is reliable and ordered (operations, remote calls,
// events, properties, instantiation, destruction); channel 1 is unreliable sequenced (state
// streams, ENet clock pings, unreliable events). Each ENet packet is a batch of frames:
//     frame := length:u24le  opcode:u8  body[length-1]
// The room clock's probes travel beside ENet, as bare datagrams on the same port (ClockProbe.h).
// A body must be consumed exactly by its decoder; trailing bytes make the frame malformed.
//
// Handshake: the first frame a client sends is Hello. The server answers Welcome, or Rejected
// and disconnects. Nothing else is accepted before Hello.
//
// Time stamps are the server's clock in microseconds since the server started (u64).
//
// View ids: actor N owns the id range [N*kViewIdsPerActor + 1, (N+1)*kViewIdsPerActor - 1];
// ids 1..kViewIdsPerActor-1 belong to views placed in the scene, which are room-owned. A client
// allocates ids for its own objects from its range, so Instantiate returns at once; the server
// checks the range and that the id is unused.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "roomservice/Value.h"

namespace vx::room {

class WireWriter;
class WireReader;

constexpr uint16_t kProtocolVersion = 2;
constexpr uint8_t kChannelReliable = 0;
constexpr uint8_t kChannelUnreliable = 1;
constexpr uint8_t kChannelCount = 2;

constexpr int32_t kViewIdsPerActor = 10000;
constexpr int32_t kMaxActorNumber = 200000;  // keeps actor * kViewIdsPerActor inside int32
constexpr int32_t kRoomOwner = 0;            // owner actor of room-owned objects

// Bounds on the strings and lists of the protocol, checked by the decoders.
constexpr uint32_t kMaxVersionBytes = 64;
constexpr uint32_t kMaxUserIdBytes = 128;
constexpr uint32_t kMaxNicknameBytes = 64;
constexpr uint32_t kMaxRoomNameBytes = 64;
constexpr uint32_t kMaxTemplateNameBytes = 128;
constexpr uint32_t kMaxMethodNameBytes = 64;
constexpr uint32_t kMaxMessageTextBytes = 256;
constexpr uint32_t kMaxViewsPerObject = 16;
constexpr uint32_t kMaxPlayersPerRoom = 64;

enum class OpCode : uint8_t {
    // client -> server
    Hello = 1,
    JoinRandom = 2,
    CreateRoom = 3,
    LeaveRoom = 4,
    SetPlayerProperties = 5,
    SetNickname = 6,
    SetRoomFlags = 7,
    Instantiate = 8,
    Destroy = 9,
    RemoteCall = 10,
    RaiseEvent = 11,
    Stream = 12,
    Ping = 13,
    JoinOrCreate = 14,
    // server -> client
    Welcome = 64,
    Rejected = 65,
    JoinedRoom = 66,
    JoinFailed = 67,
    LeftRoom = 68,
    PlayerJoined = 69,
    PlayerLeft = 70,
    PlayerProperties = 71,
    PlayerNickname = 72,
    RoomFlags = 73,
    MasterChanged = 74,
    Instantiated = 75,
    Destroyed = 76,
    RemoteCallDelivered = 77,
    EventDelivered = 78,
    StreamDelivered = 79,
    Pong = 80,
    Error = 81,
};

const char* OpCodeName(OpCode op);

// Why an operation failed or a peer was dropped. Also the ENet disconnect data.
enum class ErrorCode : uint8_t {
    None = 0,
    ProtocolMismatch = 1,
    BadHandshake = 2,
    NotInRoom = 3,
    AlreadyInRoom = 4,
    NoMatchingRoom = 5,
    RoomFull = 6,
    RoomClosed = 7,
    BadArgument = 8,
    NotAllowed = 9,
    UnknownView = 10,
    ViewIdInUse = 11,
    ViewIdOutOfRange = 12,
    Flood = 13,
    Malformed = 14,
    ServerFull = 15,
    ServerStopping = 16,
    UnknownPlayer = 17,
    Idle = 18,
};
constexpr uint8_t kErrorCodeCount = 19;
const char* ErrorCodeName(ErrorCode code);

// Who runs a remote call. "Buffered" calls are kept in the room cache and replayed to later
// joiners; "ViaServer" calls return to their sender through the server, so every peer runs them
// in the server's order. All and AllBuffered run at once on the sender.
enum class RpcTarget : uint8_t {
    All = 0,
    Others = 1,
    MasterClient = 2,
    Player = 3,
    AllBuffered = 4,
    OthersBuffered = 5,
    AllViaServer = 6,
    AllBufferedViaServer = 7,
};
constexpr uint8_t kRpcTargetCount = 8;
bool IsBuffered(RpcTarget t);

enum class EventReceivers : uint8_t { Others = 0, All = 1, MasterClient = 2 };
constexpr uint8_t kEventReceiversCount = 3;

// AddToRoomCache entries leave the cache with their sender; AddToRoomCacheGlobal entries stay
// until removed. RemoveFromRoomCache drops the sender's cached events with the same code and
// delivers nothing.
enum class EventCaching : uint8_t { DoNotCache = 0, AddToRoomCache = 1, AddToRoomCacheGlobal = 2, RemoveFromRoomCache = 3 };
constexpr uint8_t kEventCachingCount = 4;

// ---- client -> server ------------------------------------------------------------------

struct HelloMsg {
    static constexpr OpCode kOp = OpCode::Hello;
    uint16_t protocolVersion = kProtocolVersion;
    std::string gameVersion;
    std::string userId;
    std::string nickname;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct JoinRandomMsg {
    static constexpr OpCode kOp = OpCode::JoinRandom;
    Table playerProperties;  // the joiner's initial properties
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct CreateRoomMsg {
    static constexpr OpCode kOp = OpCode::CreateRoom;
    uint8_t capacity = 8;  // 1..kMaxPlayersPerRoom; 0 means kMaxPlayersPerRoom
    bool open = true;      // closed rooms take no new joiners
    bool visible = true;   // invisible rooms are not found by JoinRandom
    Table playerProperties;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

// Joins a random open room of the peer's game version or, when there is none, creates one with
// these options; decided in one step on the server, so that peers asking at the same moment
// meet. Answered like JoinRandom (JoinedRoom) or with JoinFailed for JoinOrCreate.
struct JoinOrCreateMsg : CreateRoomMsg {
    static constexpr OpCode kOp = OpCode::JoinOrCreate;
};

struct LeaveRoomMsg {
    static constexpr OpCode kOp = OpCode::LeaveRoom;
    void Write(WireWriter&) const {}
    void Read(WireReader&) {}
};

struct SetPlayerPropertiesMsg {
    static constexpr OpCode kOp = OpCode::SetPlayerProperties;
    Table changes;  // a null value removes the key
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct SetNicknameMsg {
    static constexpr OpCode kOp = OpCode::SetNickname;
    std::string nickname;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct SetRoomFlagsMsg {
    static constexpr OpCode kOp = OpCode::SetRoomFlags;
    bool open = true;
    bool visible = true;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct InstantiateMsg {
    static constexpr OpCode kOp = OpCode::Instantiate;
    std::string templateName;
    Vec3 position;
    Quat rotation;
    uint8_t group = 0;
    bool roomOwned = false;
    std::vector<int32_t> viewIds;  // 1..kMaxViewsPerObject; the first is the object's id
    Value data;                    // instantiation data, null when none
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct DestroyMsg {
    static constexpr OpCode kOp = OpCode::Destroy;
    int32_t viewId = 0;  // any view of the object
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct RemoteCallMsg {
    static constexpr OpCode kOp = OpCode::RemoteCall;
    int32_t viewId = 0;
    std::string method;
    RpcTarget target = RpcTarget::All;
    int32_t targetActor = 0;  // RpcTarget::Player only
    Array args;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct RaiseEventMsg {
    static constexpr OpCode kOp = OpCode::RaiseEvent;
    uint8_t code = 0;
    EventReceivers receivers = EventReceivers::Others;
    EventCaching caching = EventCaching::DoNotCache;
    Value payload;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct StreamMsg {
    static constexpr OpCode kOp = OpCode::Stream;
    int32_t viewId = 0;
    Array data;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct PingMsg {
    static constexpr OpCode kOp = OpCode::Ping;
    double clientTimeMs = 0;  // echoed back in Pong
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

// Relay forms of Stream and RemoteCall for the server's hot path: the fields it checks are
// read, the payload (stream data, call arguments) is validated exactly as StreamMsg and
// RemoteCallMsg would decode it but left encoded, so that it is copied instead of rebuilt.
// The pointers and the method view point into the received frame.
struct StreamRelay {
    static constexpr OpCode kOp = OpCode::Stream;
    int32_t viewId = 0;
    const uint8_t* data = nullptr;  // an encoded TypedArray
    size_t dataSize = 0;
    void Read(WireReader& r);
};

struct RemoteCallRelay {
    static constexpr OpCode kOp = OpCode::RemoteCall;
    int32_t viewId = 0;
    std::string_view method;
    RpcTarget target = RpcTarget::All;
    int32_t targetActor = 0;
    const uint8_t* args = nullptr;  // an encoded TypedArray
    size_t argsSize = 0;
    void Read(WireReader& r);
};

// ---- server -> client ------------------------------------------------------------------

struct WelcomeMsg {
    static constexpr OpCode kOp = OpCode::Welcome;
    uint16_t protocolVersion = kProtocolVersion;
    uint64_t serverTimeUs = 0;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct RejectedMsg {
    static constexpr OpCode kOp = OpCode::Rejected;
    ErrorCode code = ErrorCode::None;
    std::string message;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct PlayerInfo {
    int32_t actor = 0;
    std::string nickname;
    Table properties;
};

struct JoinedRoomMsg {
    static constexpr OpCode kOp = OpCode::JoinedRoom;
    std::string roomName;
    int32_t actor = 0;
    int32_t master = 0;
    uint8_t capacity = 0;
    bool open = true;
    bool visible = true;
    uint64_t serverTimeUs = 0;
    std::vector<PlayerInfo> players;  // every player, the joiner included, by actor number
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct JoinFailedMsg {
    static constexpr OpCode kOp = OpCode::JoinFailed;
    OpCode request = OpCode::JoinRandom;  // JoinRandom, CreateRoom or JoinOrCreate
    ErrorCode code = ErrorCode::None;
    std::string message;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct LeftRoomMsg {
    static constexpr OpCode kOp = OpCode::LeftRoom;
    void Write(WireWriter&) const {}
    void Read(WireReader&) {}
};

struct PlayerJoinedMsg {
    static constexpr OpCode kOp = OpCode::PlayerJoined;
    PlayerInfo player;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct PlayerLeftMsg {
    static constexpr OpCode kOp = OpCode::PlayerLeft;
    int32_t actor = 0;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct PlayerPropertiesMsg {
    static constexpr OpCode kOp = OpCode::PlayerProperties;
    int32_t actor = 0;
    Table changes;  // null values were removed
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct PlayerNicknameMsg {
    static constexpr OpCode kOp = OpCode::PlayerNickname;
    int32_t actor = 0;
    std::string nickname;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct RoomFlagsMsg {
    static constexpr OpCode kOp = OpCode::RoomFlags;
    bool open = true;
    bool visible = true;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct MasterChangedMsg {
    static constexpr OpCode kOp = OpCode::MasterChanged;
    int32_t master = 0;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct InstantiatedMsg {
    static constexpr OpCode kOp = OpCode::Instantiated;
    int32_t owner = 0;    // kRoomOwner for room-owned objects
    int32_t creator = 0;  // the actor that sent Instantiate
    uint64_t serverTimeUs = 0;
    InstantiateMsg object;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct DestroyedMsg {
    static constexpr OpCode kOp = OpCode::Destroyed;
    int32_t viewId = 0;  // the object's first view id
    int32_t byActor = 0;  // 0 when the server destroyed it (its owner left)
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct RemoteCallDeliveredMsg {
    static constexpr OpCode kOp = OpCode::RemoteCallDelivered;
    int32_t viewId = 0;
    std::string method;
    int32_t sender = 0;
    uint64_t serverTimeUs = 0;
    Array args;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct EventDeliveredMsg {
    static constexpr OpCode kOp = OpCode::EventDelivered;
    uint8_t code = 0;
    int32_t sender = 0;
    uint64_t serverTimeUs = 0;
    Value payload;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct StreamDeliveredMsg {
    static constexpr OpCode kOp = OpCode::StreamDelivered;
    int32_t viewId = 0;
    int32_t sender = 0;
    uint64_t serverTimeUs = 0;
    Array data;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

// StreamDelivered and RemoteCallDelivered written from relayed, already validated bytes; the
// frames are byte for byte what StreamDeliveredMsg and RemoteCallDeliveredMsg would write for
// the decoded payload, up to the encoding of lengths and table order the sender chose.
struct StreamDeliveredRelay {
    static constexpr OpCode kOp = OpCode::StreamDelivered;
    int32_t viewId = 0;
    int32_t sender = 0;
    uint64_t serverTimeUs = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    void Write(WireWriter& w) const;
};

struct RemoteCallDeliveredRelay {
    static constexpr OpCode kOp = OpCode::RemoteCallDelivered;
    int32_t viewId = 0;
    std::string_view method;
    int32_t sender = 0;
    uint64_t serverTimeUs = 0;
    const uint8_t* args = nullptr;
    size_t argsSize = 0;
    void Write(WireWriter& w) const;
};

struct PongMsg {
    static constexpr OpCode kOp = OpCode::Pong;
    double clientTimeMs = 0;
    uint64_t serverTimeUs = 0;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

struct ErrorMsg {
    static constexpr OpCode kOp = OpCode::Error;
    OpCode request = OpCode::Hello;  // the operation that failed
    ErrorCode code = ErrorCode::None;
    std::string message;
    void Write(WireWriter& w) const;
    void Read(WireReader& r);
};

}  // namespace vx::room
