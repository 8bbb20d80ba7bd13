#pragma once
// The server's state of one connected ENet peer: its handshake, its place in a room and the
// batches of messages it gets at the end of the current tick.

#include <cstdint>
#include <string>

#include "roomservice/MessageBatch.h"
#include "roomservice/Value.h"
#include "server/room/TokenBucket.h"

struct _ENetPeer;

namespace vx::room {

class Room;

struct ServerPeer {
    _ENetPeer* enet = nullptr;
    uint64_t id = 0;  // unique per connection, for logs
    std::string address;
    uint64_t addressKey = 0;  // IPv4 address and port, for lookups by sender
    double connectedAt = 0;  // server seconds
    bool greeted = false;    // Hello accepted
    bool closing = false;    // being disconnected: nothing more is read from it
    std::string gameVersion;
    std::string userId;
    std::string nickname;

    Room* room = nullptr;
    int32_t actor = 0;
    uint64_t heardAtUs = 0;  // server time it last sent anything in its room (Room::NoteHeard)
    Table properties;

    MessageBatch reliable;
    MessageBatch unreliable;
    bool queuedForFlush = false;
    uint64_t reliableSinceUs = 0;    // server time each batch got its first frame
    uint64_t unreliableSinceUs = 0;

    TokenBucket messageBudget;
    TokenBucket byteBudget;
};

}  // namespace vx::room
