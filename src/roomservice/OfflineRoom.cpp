/*
 * Plays both sides of a room with one player: replies and most state changes are wrapped as
 * closures that run later, as if a server had answered. A closure moves from wire_ to queue_ when
 * Service starts, then runs with the current listener, changing the fields before it calls back.
 * Requests are checked against the state delivered so far, and joinPending_ covers a join still on
 * its way. View ids, by contrast, are handed out and dropped at once.
 */
#include "roomservice/OfflineRoom.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/World.h"

namespace vx::room {

// Falls back to a plain RoomClientListener when none is set, because the queued closures must
// still run: they carry the state changes as well as the callbacks.
RoomClientListener& OfflineRoom::Listener() {
    static RoomClientListener none;
    return listener_ ? *listener_ : none;
}

void OfflineRoom::Post(std::function<void(RoomClientListener&)> f) { queue_.push_back(std::move(f)); }

void OfflineRoom::Send(std::function<void(RoomClientListener&)> f) { wire_.push_back(std::move(f)); }

void OfflineRoom::Start(const std::string& nickname) {
    nickname_ = nickname;
    // Both clocks are marked, since GetRoomTime chooses between world time and wall time on each
    // call.
    epoch_ = std::chrono::steady_clock::now();
    const engine::World* world = engine::World::TryCurrent();
    gameEpoch_ = world ? world->time : 0;
    Send([this](RoomClientListener& l) {
        connected_ = true;
        l.OnConnected();
    });
}

void OfflineRoom::Stop() {
    // The leave is queued ahead of the disconnect; a pending join is delivered first and then
    // left.
    if (inRoom_ || joinPending_) LeaveRoom();
    Send([this](RoomClientListener& l) {
        connected_ = false;
        l.OnDisconnected(DisconnectInfo{DisconnectCause::Requested, ErrorCode::None, "offline mode ended"});
    });
}

void OfflineRoom::Service() {
    if (delivering_) return;
    // Emptied once, before delivery, so what a callback sends waits for the next Service instead
    // of prolonging this loop. It happens while paused too, so HeldCount includes these messages.
    while (!wire_.empty()) {
        queue_.push_back(std::move(wire_.front()));
        wire_.pop_front();
    }
    delivering_ = true;
    // paused_ is tested before each message, so a callback can pause and leave the rest in queue_.
    while (!paused_ && !queue_.empty()) {
        auto f = std::move(queue_.front());
        queue_.pop_front();
        f(Listener());
    }
    delivering_ = false;
}

bool OfflineRoom::JoinRandomRoom() { return CreateRoom(RoomOptions{}); }

bool OfflineRoom::CreateRoom(const RoomOptions& options) {
    if (inRoom_ || joinPending_) return false;
    joinPending_ = true;
    Send([this, options](RoomClientListener& l) {
        joinPending_ = false;
        inRoom_ = true;
        capacity_ = options.capacity;
        players_.clear();
        // Reads nickname_ and properties_ at delivery, so changes made while the join was pending
        // are included.
        players_[kActor] = RoomPlayer{kActor, nickname_, properties_};
        views_.clear();
        nextViewSeq_ = 1;
        l.OnJoinedRoom();
    });
    return true;
}

bool OfflineRoom::LeaveRoom() {
    if (!inRoom_ && !joinPending_) return false;
    Send([this](RoomClientListener& l) {
        // Two calls before one Service both return true; the second closure stops here, so
        // OnLeftRoom comes once.
        if (!inRoom_) return;
        inRoom_ = false;
        players_.clear();
        views_.clear();
        l.OnLeftRoom();
    });
    return true;
}

void OfflineRoom::SetNickname(const std::string& nickname) {
    nickname_ = nickname.substr(0, kMaxNicknameBytes);
    if (!inRoom_) return;
    Send([this, n = nickname_](RoomClientListener& l) {
        auto it = players_.find(kActor);
        if (it == players_.end()) return;
        it->second.nickname = n;
        l.OnPlayerNicknameChanged(it->second);
    });
}

void OfflineRoom::SetLocalPlayerProperties(const Table& changes) {
    // properties_ changes at once and outlasts the room, ready for the next join; the copy in
    // players_ follows on delivery.
    for (const auto& [k, v] : changes) {
        if (v.IsNull()) {
            properties_.erase(k);
        } else {
            properties_[k] = v;
        }
    }
    if (!inRoom_) return;
    Send([this, changes](RoomClientListener& l) {
        auto it = players_.find(kActor);
        if (it == players_.end()) return;
        for (const auto& [k, v] : changes) {
            if (v.IsNull()) {
                it->second.properties.erase(k);
            } else {
                it->second.properties[k] = v;
            }
        }
        l.OnPlayerPropertiesChanged(it->second, changes);
    });
}

// Takes ids from actor 1's range: in a new room, two views get 10001 and 10002, and the last
// possible id is 19999. Ids are registered only when all were found, so a failed call adds no
// view.
std::vector<int32_t> OfflineRoom::Instantiate(uint32_t viewCount, bool roomOwned) {
    if (!inRoom_ || viewCount == 0 || viewCount > kMaxViewsPerObject) return {};
    std::vector<int32_t> ids;
    const int32_t base = kActor * kViewIdsPerActor;
    while (ids.size() < viewCount && nextViewSeq_ < kViewIdsPerActor) {
        int32_t id = base + nextViewSeq_++;
        if (!views_.contains(id)) ids.push_back(id);
    }
    if (ids.size() < viewCount) {
        engine::Debug::LogError("offline room: the view ids are used up");
        return {};
    }
    for (int32_t id : ids) views_[id] = roomOwned ? kRoomOwner : kActor;
    return ids;
}

bool OfflineRoom::Destroy(int32_t viewId) {
    if (!inRoom_) return false;
    views_.erase(viewId);
    return true;
}

int32_t OfflineRoom::GetViewOwner(int32_t viewId) const {
    auto it = views_.find(viewId);
    if (it != views_.end()) return it->second;
    // Scene views are never registered: id 42 gives kRoomOwner, while an unregistered 10001 gives
    // -1.
    if (viewId > 0 && viewId < kViewIdsPerActor) return kRoomOwner;
    return -1;
}

bool OfflineRoom::IsMine(int32_t viewId) const {
    if (!inRoom_) return false;
    const int32_t owner = GetViewOwner(viewId);
    return owner == kActor || owner == kRoomOwner;
}

void OfflineRoom::RunLocal(RemoteCallInfo info) {
    // Messages can still be held just after unpausing, before Service runs; the call then queues
    // behind them. Inside a callback it runs at once, ahead of the rest of queue_.
    if (paused_ || (!queue_.empty() && !delivering_)) {
        Post([info = std::move(info)](RoomClientListener& l) { l.OnRemoteCall(info); });
    } else {
        Listener().OnRemoteCall(info);
    }
}

bool OfflineRoom::RemoteCall(int32_t viewId, const std::string& method, RpcTarget target, const Array& args,
                             int32_t targetActor) {
    if (!inRoom_ || method.empty()) return false;
    RemoteCallInfo info{viewId, method, args, kActor, GetRoomTime()};
    switch (target) {
        case RpcTarget::All:
        case RpcTarget::AllBuffered:
        case RpcTarget::MasterClient: RunLocal(std::move(info)); return true;
        case RpcTarget::Player:
            if (targetActor != kActor) {
                engine::Debug::LogWarning("offline room: remote call " + method + " for actor " + std::to_string(targetActor) +
                                          ", who is not in the room, dropped");
                return false;
            }
            RunLocal(std::move(info));
            return true;
        case RpcTarget::AllViaServer:
        case RpcTarget::AllBufferedViaServer:
            Send([info = std::move(info)](RoomClientListener& l) { l.OnRemoteCall(info); });
            return true;
        case RpcTarget::Others:
        case RpcTarget::OthersBuffered: return true;
    }
    return false;
}

bool OfflineRoom::RaiseEvent(uint8_t code, const Value& payload, const RaiseEventOptions& options) {
    if (!inRoom_) return false;
    if (options.caching == EventCaching::RemoveFromRoomCache || options.receivers == EventReceivers::Others) return true;
    // The time is taken when the event is raised, not when it is delivered.
    Send([code, payload, t = GetRoomTime()](RoomClientListener& l) { l.OnEvent(RoomEventInfo{code, payload, kActor, t}); });
    return true;
}

double OfflineRoom::GetRoomTime() const {
    // The clamp matters when the world changes: with gameEpoch_ 12, a world at 15.5 gives 3.5, and
    // one at 2 gives 0.
    if (const engine::World* world = engine::World::TryCurrent()) return std::max(0.0, world->time - gameEpoch_);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

}  // namespace vx::room
