#pragma once
// Settings of a room server; every field has the value an operator gets without options.

#include <cstdint>
#include <string>

#include "roomservice/CodecLimits.h"
#include "roomservice/ResendSettings.h"

namespace vx::room {

// Per-peer flood limits: token buckets refilled continuously. A peer that empties either
// bucket is disconnected with ErrorCode::Flood.
struct FloodLimits {
    double messagesPerSecond = 600;
    double burstMessages = 1200;
    double bytesPerSecond = 256 * 1024;
    double burstBytes = 512 * 1024;
    // Rooms a peer may enter (join or create): each entry costs the room a snapshot and every
    // player a message. Past it the join is refused (JoinFailed, ErrorCode::Flood); the peer
    // stays connected. A player enters one room per match.
    double joinsPerSecond = 1;
    double burstJoins = 5;
};

struct RoomServerConfig {
    std::string bindAddress = "0.0.0.0";
    uint16_t port = 5055;  // 0: the OS picks one (see RoomServer::GetPort)
    uint32_t maxPeers = 4000;  // ENet allows at most 4095
    ResendSettings resend;
    FloodLimits flood;
    CodecLimits limits;
    double statsIntervalSeconds = 10;  // 0: no stats line
    double handshakeTimeoutSeconds = 5;  // a peer must say Hello within this time
    // Connections: one address (IP, any port) holds at most maxPeersPerAddress of the
    // maxPeers; past either a newcomer gets Rejected(ServerFull) instead of silence.
    uint32_t maxPeersPerAddress = 64;
    // A peer past the handshake that sends no message (ENet's keep-alives do not count) for
    // this long, in seconds, is disconnected with ErrorCode::Idle: in a room, and in the lobby
    // (connected, in no room). 0 turns the rule off. A room closes when its last player goes.
    double idleInRoomSeconds = 300;
    double idleInLobbySeconds = 900;

    // The room cache. Per room, and per player inside it: what one player's instantiations,
    // buffered calls and cached events may hold, so that a few peers cannot fill the room's
    // cache for everyone. Frames count with their encoded bytes.
    uint32_t maxCacheEntriesPerRoom = 20000;
    uint32_t maxCacheBytesPerRoom = 8 * 1024 * 1024;
    uint32_t maxCacheEntriesPerPlayer = 2500;
    uint32_t maxCacheBytesPerPlayer = 1024 * 1024;

    // Player properties, counted as their encoded bytes (keys and values), checked before
    // anything is copied. The room's total bounds the joiner's snapshot (every player with its
    // properties, in one JoinedRoom frame): it must stay below kClientMaxMessageBytes less the
    // players' nicknames (RoomServer::Start clamps it).
    uint32_t maxPropertiesPerPlayer = 128;
    uint32_t maxPropertyBytesPerPlayer = 8 * 1024;
    uint32_t maxPropertyBytesPerRoom = 96 * 1024;

    // A joiner's snapshot (JoinedRoom, then the room cache), and what was queued for it just
    // before, go out paced by the joiner's acknowledgements: at most this many bytes, in ENet
    // packets not yet acknowledged, at a time. Reliable traffic of the room that arrives meanwhile waits behind the snapshot, up
    // to maxReplayBacklogBytes; a joiner that falls further behind is disconnected
    // (ErrorCode::Flood), since it is not taking what it asked for. Its state streams are not
    // sent until the snapshot is through.
    uint32_t replayWindowBytes = 64 * 1024;  // about what ENet itself keeps in flight to a peer
    uint32_t maxReplayBacklogBytes = 1024 * 1024;
    // A leave's work (taking the leaver's objects out, the pass over the cache, the notices: a
    // Destroyed per object, then PlayerLeft) is done at most this many objects per room per
    // turn of the server's loop, so that a player leaving with thousands of objects delays the
    // other rooms by a slice, not by all of it. An ordinary player's leave fits in one turn.
    uint32_t leaveObjectsPerTurn = 256;
    uint32_t maxReliablePacketBytes = 32 * 1024;    // larger batches are split at frame bounds
    uint32_t maxUnreliablePacketBytes = 1200;       // stays inside one datagram
    // Under load (the servicing thread busy most of the time) each peer's batch waits up to
    // this long, in milliseconds, from its first message; a lightly loaded server sends at
    // once. Longer means fuller packets and less CPU per message, and adds up to this much
    // latency. Clients that send on the room's send grid reach the server within about a
    // millisecond of each other, so 2 ms gathers a room's tick into one packet per peer.
    double busySendIntervalMs = 2;
    // Under the same load a batch of state streams alone may wait up to this long, in
    // milliseconds, for a reliable batch to the same peer to ride with. Every datagram a busy
    // server sends costs it more than the messages in it, and streams are the most frequent
    // messages; receivers interpolate them, so a little more delay costs less than a full core.
    // Scaled by load like the send interval.
    double busyStreamHoldMs = 48;
    // Whether the two holds above follow the servicing thread's load (the default) or always
    // apply in full, for a server embedded where latency matters less than datagrams.
    bool holdsFollowLoad = true;
};

}  // namespace vx::room
