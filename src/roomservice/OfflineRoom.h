#pragma once
// OfflineRoom: the room service without a server. This peer is actor 1, the master, and the
// owner of everything; it speaks to the same RoomClientListener as RoomClient and keeps the
// same order rules:
//   - every reply and incoming message is queued and delivered by Service, in order, and held
//     while paused;
//   - calls to All and AllBuffered, to MasterClient and to this peer run at once inside
//     RemoteCall (behind any held messages, like RoomClient);
//   - via-server calls come back on the next Service, in send order;
//   - calls and events meant for the others go nowhere.
// The room state read through the getters changes as the callbacks are delivered.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "roomservice/Protocol.h"
#include "roomservice/RoomClient.h"
#include "roomservice/RoomClientListener.h"

namespace vx::room {

class OfflineRoom {
public:
    static constexpr int32_t kActor = 1;

    void SetListener(RoomClientListener* listener) { listener_ = listener; }

    // "Connects": OnConnected follows from Service.
    void Start(const std::string& nickname);
    // Ends the offline session; OnDisconnected(Requested) follows (OnLeftRoom first when in a room).
    void Stop();
    void Service();

    bool IsConnected() const { return connected_; }
    bool IsInRoom() const { return inRoom_; }
    bool JoinRandomRoom();  // joins the one offline room
    bool CreateRoom(const RoomOptions& options);
    bool JoinOrCreateRoom(const RoomOptions& options) { return CreateRoom(options); }
    bool LeaveRoom();

    void SetNickname(const std::string& nickname);
    void SetLocalPlayerProperties(const Table& changes);
    const std::map<int32_t, RoomPlayer>& GetPlayers() const { return players_; }
    int32_t GetLocalActor() const { return inRoom_ ? kActor : 0; }
    int32_t GetMasterActor() const { return inRoom_ ? kActor : 0; }
    bool IsMaster() const { return inRoom_; }
    uint8_t GetRoomCapacity() const { return capacity_; }

    std::vector<int32_t> Instantiate(uint32_t viewCount, bool roomOwned);
    bool Destroy(int32_t viewId);
    int32_t GetViewOwner(int32_t viewId) const;
    bool IsMine(int32_t viewId) const;

    bool RemoteCall(int32_t viewId, const std::string& method, RpcTarget target, const Array& args, int32_t targetActor);
    bool RaiseEvent(uint8_t code, const Value& payload, const RaiseEventOptions& options);

    // Seconds since Start, monotonic: game time of the current world (so a headless game on
    // the simulated clock keeps room-timed behaviour in game seconds), or wall time without one.
    double GetRoomTime() const;

    void SetPaused(bool paused) { paused_ = paused; }
    bool IsPaused() const { return paused_; }
    size_t HeldCount() const { return queue_.size(); }

private:
    // Into the inbox at once: a call that runs locally while messages are held.
    void Post(std::function<void(RoomClientListener&)> f);
    // Onto "the wire": into the inbox at the start of the next Service, as a message the
    // server sends back would be.
    void Send(std::function<void(RoomClientListener&)> f);
    void RunLocal(RemoteCallInfo info);
    RoomClientListener& Listener();

    RoomClientListener* listener_ = nullptr;
    std::deque<std::function<void(RoomClientListener&)>> queue_;  // the inbox
    std::deque<std::function<void(RoomClientListener&)>> wire_;
    bool paused_ = false;
    bool delivering_ = false;
    bool connected_ = false;
    bool inRoom_ = false;
    bool joinPending_ = false;
    uint8_t capacity_ = 8;
    std::string nickname_;
    Table properties_;
    std::map<int32_t, RoomPlayer> players_;
    std::unordered_map<int32_t, int32_t> views_;  // view id -> owner
    int32_t nextViewSeq_ = 1;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
    double gameEpoch_ = 0;  // world time at Start
};

}  // namespace vx::room
