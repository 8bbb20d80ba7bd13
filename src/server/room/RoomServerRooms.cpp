// Rooms from the server's side: finding, creating and leaving them, with the checks made on a
// joiner before it is placed.
#include "server/room/RoomServer.h"

#include <algorithm>

#include <enet/enet.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace vx::room {

// The low 24 bits of the random number become six hex digits and the counter keeps names distinct:
// 0xABCD, with the counter going from 6 to 7, gives "00abcd-7". OpenRoom then reads the raised
// counter as the room's key.
std::string RoomServer::NewRoomName() {
    return fmt::format("{:06x}-{}", rng_() & 0xFFFFFF, ++roomCounter_);
}

// The first test that fails names the refusal. The budget comes last because Take spends a token
// as it tests, so a joiner refused for another reason loses none. On success `bytes` holds the
// encoded size of the properties, which callers pass on instead of measuring again.
bool RoomServer::CheckJoiner(ServerPeer& peer, OpCode request, const Table& properties, size_t& bytes) {
    ErrorCode code = ErrorCode::None;
    std::string why;
    bytes = 0;
    if (peer.room != nullptr) {
        code = ErrorCode::AlreadyInRoom;
        why = "already in a room";
    } else if (properties.size() > config_.maxPropertiesPerPlayer) {
        code = ErrorCode::BadArgument;
        why = fmt::format("more than {} player properties", config_.maxPropertiesPerPlayer);
    } else if (bytes = PropertyBytes(properties); bytes > config_.maxPropertyBytesPerPlayer) {
        code = ErrorCode::BadArgument;
        why = fmt::format("player properties of {} bytes, over {}", bytes, config_.maxPropertyBytesPerPlayer);
    } else if (!peer.joinBudget.Take(1, NowSeconds())) {
        code = ErrorCode::Flood;
        why = fmt::format("more than {} rooms entered per second", config_.flood.joinsPerSecond);
    }
    if (code == ErrorCode::None) return true;
    Queue(peer, MessageBatch::Encode(JoinFailedMsg{request, code, why}), kChannelReliable);
    return false;
}

// Gives the first room in map order that accepts this version and property size, or null when none
// does.
Room* RoomServer::FindOpenRoom(const ServerPeer& peer, size_t propertyBytes) {
    for (auto& [key, room] : rooms_) {
        if (room->IsJoinable(peer.gameVersion, propertyBytes)) return room.get();
    }
    return nullptr;
}

// The count raised here is lowered in LeaveCurrentRoom, so entering and leaving must go through
// this pair.
void RoomServer::EnterRoom(ServerPeer& peer, Room& room, Table properties, size_t propertyBytes) {
    room.Join(peer, std::move(properties), propertyBytes, NowUs());
    ++playerCount_;
    spdlog::debug("peer {} joined room {} as actor {}", peer.id, room.GetName(), peer.actor);
}

// The join token is already spent when no room matches, so misses count against the budget too.
void RoomServer::JoinRandom(ServerPeer& peer, JoinRandomMsg msg) {
    size_t bytes = 0;
    if (!CheckJoiner(peer, OpCode::JoinRandom, msg.playerProperties, bytes)) return;
    if (Room* room = FindOpenRoom(peer, bytes)) {
        EnterRoom(peer, *room, std::move(msg.playerProperties), bytes);
        return;
    }
    Queue(peer, MessageBatch::Encode(JoinFailedMsg{OpCode::JoinRandom, ErrorCode::NoMatchingRoom, "no open room for this game version"}), kChannelReliable);
}

void RoomServer::CreateRoom(ServerPeer& peer, CreateRoomMsg msg, OpCode request) {
    size_t bytes = 0;
    if (!CheckJoiner(peer, request, msg.playerProperties, bytes)) return;
    OpenRoom(peer, std::move(msg), request, bytes);
}

void RoomServer::OpenRoom(ServerPeer& peer, CreateRoomMsg msg, OpCode request, size_t propertyBytes) {
    if (msg.capacity > kMaxPlayersPerRoom) {
        Queue(peer, MessageBatch::Encode(JoinFailedMsg{request, ErrorCode::BadArgument,
                                                       fmt::format("capacity {} over {}", msg.capacity, kMaxPlayersPerRoom)}),
              kChannelReliable);
        return;
    }
    // Zero asks for the largest room allowed, kMaxPlayersPerRoom.
    uint8_t capacity = msg.capacity == 0 ? static_cast<uint8_t>(kMaxPlayersPerRoom) : msg.capacity;
    auto room = std::make_unique<Room>(NewRoomName(), peer.gameVersion, capacity, msg.open, msg.visible, config_, static_cast<RoomOutbox&>(*this));
    // Taken before the pointer moves into the map; the Room stays where it is on the heap, so the
    // reference holds.
    Room& r = *room;
    // NewRoomName has just raised the counter, so the key equals the number that ends the name.
    rooms_.emplace(roomCounter_, std::move(room));
    spdlog::info("room {} created by peer {} ('{}', capacity {}, game version '{}')", r.GetName(), peer.id, peer.nickname,
                 capacity, peer.gameVersion);
    EnterRoom(peer, r, std::move(msg.playerProperties), propertyBytes);
}

void RoomServer::JoinOrCreate(ServerPeer& peer, JoinOrCreateMsg msg) {
    size_t bytes = 0;
    if (!CheckJoiner(peer, OpCode::JoinOrCreate, msg.playerProperties, bytes)) return;
    if (Room* room = FindOpenRoom(peer, bytes)) {
        EnterRoom(peer, *room, std::move(msg.playerProperties), bytes);
        return;
    }
    // Checked once: the peer enters one room, so it spends one entry of its budget.
    OpenRoom(peer, std::move(msg), OpCode::JoinOrCreate, bytes);
}

// Needs peer.room to be set, which LeaveRoom checks first.
void RoomServer::LeaveCurrentRoom(ServerPeer& peer) {
    Room* room = peer.room;
    // What is still waiting of its snapshot belongs to the room it leaves.
    peer.paced.clear();
    // `window` is left alone: ENet may still hold packets already handed to it, and its free
    // callback lowers inFlight.
    peer.pacedLiveBytes = 0;
    room->Leave(peer);
    --playerCount_;
    const auto leaving = std::find(roomsLeaving_.begin(), roomsLeaving_.end(), room);
    if (!room->IsEmpty()) {
        // A room is listed once, however many peers leave before WorkOffLeaves runs.
        if (leaving == roomsLeaving_.end()) roomsLeaving_.push_back(room);
        return;
    }
    // The list holds raw pointers, so the room must come off it before the erase below destroys
    // it.
    if (leaving != roomsLeaving_.end()) roomsLeaving_.erase(leaving);
    for (auto it = rooms_.begin(); it != rooms_.end(); ++it) {
        if (it->second.get() == room) {
            spdlog::info("room {} closed (empty)", room->GetName());
            rooms_.erase(it);
            return;
        }
    }
}

void RoomServer::WorkOffLeaves() {
    // A room stays listed while its own WorkOffLeaves returns true and drops out at the first
    // false.
    std::erase_if(roomsLeaving_, [](Room* room) { return !room->WorkOffLeaves(); });
}

void RoomServer::LeaveRoom(ServerPeer& peer) {
    if (peer.room == nullptr) {
        SendError(peer, OpCode::LeaveRoom, OpResult{ErrorCode::NotInRoom, "not in a room"});
        return;
    }
    LeaveCurrentRoom(peer);
    Queue(peer, MessageBatch::Encode(LeftRoomMsg{}), kChannelReliable);
}

}  // namespace vx::room
