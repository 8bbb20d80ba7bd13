#pragma once
// The server's state of one connected ENet peer: its handshake, its place in a room and the
// batches of messages it gets at the end of the current tick.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "roomservice/MessageBatch.h"
#include "roomservice/Value.h"
#include "server/room/TokenBucket.h"

struct _ENetPeer;

namespace vx::room {

class Room;

// The key of an IPv4 address and port (as ENet keeps them) in lookups by sender.
inline uint64_t AddressKeyOf(uint32_t host, uint16_t port) { return (static_cast<uint64_t>(host) << 16) | port; }

// One encoded frame shared between the room cache and the peers it is being sent to.
using SharedFrame = std::shared_ptr<const std::vector<uint8_t>>;

// Bytes of a peer's paced packets that ENet holds until the peer acknowledges them. Shared
// with the packets (ENet's free callback lowers it), so it outlives the peer when it must.
struct PacedWindow {
    size_t inFlight = 0;
};

struct ServerPeer {
    _ENetPeer* enet = nullptr;
    uint64_t id = 0;  // unique per connection, for logs
    std::string address;
    uint64_t addressKey = 0;  // IPv4 address and port, for lookups by sender
    uint32_t host = 0;        // IPv4 address alone, for the per-address cap
    double connectedAt = 0;  // server seconds
    double lastMessageAt = 0;  // server seconds of the last protocol message (the idle rule)
    bool greeted = false;    // Hello accepted
    bool closing = false;    // being disconnected: nothing more is read from it
    std::string gameVersion;
    std::string userId;
    std::string nickname;

    Room* room = nullptr;
    int32_t actor = 0;
    uint64_t heardAtUs = 0;  // server time it last sent anything in its room (Room::NoteHeard)
    Table properties;
    size_t propertyBytes = 0;  // encoded size of `properties` (keys and values)

    MessageBatch reliable;
    MessageBatch unreliable;
    bool queuedForFlush = false;
    uint64_t reliableSinceUs = 0;    // server time each batch got its first frame
    uint64_t unreliableSinceUs = 0;

    // Reliable frames that leave paced by the peer's acknowledgements: a join's snapshot, then
    // the room's reliable traffic that arrived behind it (`live`). While any wait here, every
    // reliable frame for the peer queues behind them.
    struct PacedFrame {
        SharedFrame frame;
        bool live;
    };
    std::deque<PacedFrame> paced;
    size_t pacedLiveBytes = 0;
    std::shared_ptr<PacedWindow> window = std::make_shared<PacedWindow>();
    bool inPacingList = false;
    bool tooSlow = false;  // its backlog overflowed: dropped after the current message

    TokenBucket messageBudget;
    TokenBucket byteBudget;
    TokenBucket joinBudget;
};

}  // namespace vx::room
