#pragma once
// The room server as a library: rooms, master role, remote calls, the room cache, state relay
// and the room clock over ENet. Run it on the caller's loop (Start, then Service repeatedly) or
// on a thread of its own (StartThread). Everything a peer sends is bounds-checked: a malformed
// message drops that peer, a forbidden operation gets an Error reply, and a flood from one
// peer disconnects it; the rooms and the other peers carry on.
//
// Outgoing traffic is batched: each peer gets at most one ENet packet per channel per Service
// call (more only when a batch outgrows the packet size limits of the config). A lightly loaded
// server sends at the end of each call; a busy one holds the batches for up to the config's
// send interval while it reads on, so that packets carry more messages.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "roomservice/DatagramBatch.h"
#include "server/room/Room.h"
#include "server/room/RoomServerConfig.h"
#include "server/room/ServerPeer.h"

struct _ENetHost;
struct _ENetEvent;

namespace vx::room {

struct RoomServerStats {
    size_t rooms = 0;
    size_t players = 0;  // peers in a room
    size_t peers = 0;    // connected peers
    uint64_t messagesIn = 0;  // totals since start
    uint64_t messagesOut = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    uint64_t peersDropped = 0;  // malformed, flood, idle or handshake failures
    uint64_t peersRefused = 0;  // turned away at connection: server full, or its address at its cap
    DatagramBatch::Stats socket;  // the host socket's batched system calls
};

class RoomServer : private RoomOutbox {
public:
    explicit RoomServer(RoomServerConfig config = {});
    ~RoomServer() override;
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds the port. False, with the reason logged, when it cannot.
    bool Start();
    // The bound port (the OS's pick when the config says 0); 0 before Start.
    uint16_t GetPort() const { return port_; }
    // One tick on the caller's thread: waits up to `timeoutMs` for traffic, handles everything
    // that arrived, then sends each peer's batch. Not for use together with StartThread.
    void Service(uint32_t timeoutMs);
    // Start, then Service on a thread of the server's own until Stop.
    bool StartThread();
    // Tells every peer the server is stopping, then closes the port. Safe to call twice.
    void Stop();

    // Thread-safe snapshot, refreshed each tick.
    RoomServerStats GetStats() const;

private:
    using Clock = std::chrono::steady_clock;

    void Queue(ServerPeer& to, std::span<const uint8_t> frame, uint8_t channel) override;
    void QueuePaced(ServerPeer& to, std::vector<SharedFrame> frames) override;
    // Hands ENet the peer's paced frames while its window of unacknowledged bytes has room.
    void PumpPaced(ServerPeer& peer);
    void PumpAllPaced();
    // Drops the peers whose paced backlog overflowed (marked by Queue, which runs inside a
    // room's loops and so cannot drop anyone itself).
    void DropSlowPeers();
    void FlushPeer(ServerPeer& peer);
    // Hands ENet the batches of the queued peers whose hold is over; returns the server time
    // the next one is due (UINT64_MAX with none left).
    uint64_t FlushDue(uint64_t nowUs);
    void HandleEvent(_ENetEvent& ev);
    void HandleConnect(_ENetEvent& ev);
    // ENet's hook for datagrams that are not its own: answers clock probes (ClockProbe.h).
    static int InterceptDatagram(_ENetHost* host, _ENetEvent* event);
    void HandlePacket(ServerPeer& peer, uint8_t channel, const uint8_t* data, size_t size);
    // False when the peer was dropped while handling the frame.
    bool HandleFrame(ServerPeer& peer, uint8_t channel, const struct Frame& frame);
    void HandleHello(ServerPeer& peer, const struct Frame& frame);
    // Whether the peer may enter a room with these properties (their encoded size in
    // `bytes`); otherwise answers JoinFailed for `request`.
    bool CheckJoiner(ServerPeer& peer, OpCode request, const Table& properties, size_t& bytes);
    Room* FindOpenRoom(const ServerPeer& peer, size_t propertyBytes);
    void JoinRandom(ServerPeer& peer, JoinRandomMsg msg);
    void CreateRoom(ServerPeer& peer, CreateRoomMsg msg, OpCode request);
    // Creates the room and places the peer, which CheckJoiner let in.
    void OpenRoom(ServerPeer& peer, CreateRoomMsg msg, OpCode request, size_t propertyBytes);
    // JoinRandom, or CreateRoom when no room is open, as one step.
    void JoinOrCreate(ServerPeer& peer, JoinOrCreateMsg msg);
    void EnterRoom(ServerPeer& peer, Room& room, Table properties, size_t propertyBytes);
    void LeaveRoom(ServerPeer& peer);
    void LeaveCurrentRoom(ServerPeer& peer);
    // Ends the turn of the rooms with leave work: each sends a slice of what its leavers owe.
    void WorkOffLeaves();
    void SendError(ServerPeer& peer, OpCode request, const OpResult& result);
    // Turns a newcomer away with Rejected(`code`) before its handshake (server full).
    void Refuse(ServerPeer& peer, ErrorCode code, const std::string& why);
    // Disconnects the peer with `code` after sending what is queued for it, and forgets it.
    void Drop(ServerPeer& peer, ErrorCode code, const std::string& why);
    void Forget(ServerPeer& peer);
    void Housekeeping();
    // Sleeps for `us` microseconds, or until a datagram arrives when `wakeOnDatagram`.
    void WaitReadable(uint64_t us, bool wakeOnDatagram);
    // Sets sendIntervalUs_ and streamHoldUs_ from the CPU share of the servicing thread over
    // the last `wallSeconds`.
    void AdaptSendInterval(double wallSeconds);
    // Sets load_ (0..1) and the holds that follow from it.
    void SetLoad(double load);
    // Sets the range of peer slots ENet walks: wide enough for `slotInUse` (a peer that just
    // connected) or, with SIZE_MAX, fitted to the slots in use.
    void FitPeerRange(size_t slotInUse);
    std::string NewRoomName();
    uint64_t NowUs() const;
    double NowSeconds() const { return static_cast<double>(NowUs()) / 1e6; }

    RoomServerConfig config_;
    static constexpr size_t kPeerSlotMargin = 128;  // free slots kept in the walked range
    static constexpr size_t kRefusalSlots = 32;     // ENet slots past maxPeers, to answer "server full"
    static constexpr uint32_t kEnetReadsPerService = 256;  // datagrams one enet_host_service reads at most
    static constexpr uint32_t kBacklogReads = 64;          // datagrams in one read that mean a backlog
    static constexpr int kSocketBufferBytes = 16 * 1024 * 1024;  // receive side

    _ENetHost* host_ = nullptr;
    DatagramBatch batch_;  // the host socket's system calls, batched while Service runs
    size_t peerSlots_ = 0;  // slots ENet allocated; host_->peerCount is the walked part
    double load_ = 0;              // 0 while lightly loaded, 1 when busy; smoothed
    uint64_t sendIntervalUs_ = 0;  // how long batches may wait; 0 while lightly loaded
    uint64_t streamHoldUs_ = 0;    // how long a stream-only batch may wait
    double lastCpuSeconds_ = 0;
    uint16_t port_ = 0;
    Clock::time_point start_;
    uint64_t nextPeerId_ = 1;
    uint64_t roomCounter_ = 0;
    std::mt19937_64 rng_;

    std::map<uint64_t, std::unique_ptr<Room>> rooms_;  // by creation order: JoinRandom fills the oldest first
    std::vector<Room*> roomsLeaving_;  // rooms that had a leave this turn or have notices left
    std::vector<ServerPeer*> flushQueue_;
    std::vector<ServerPeer*> pacing_;     // peers with paced frames waiting
    std::vector<ServerPeer*> slowPeers_;  // see DropSlowPeers
    std::vector<uint8_t> pacedPacket_;    // a paced packet being gathered, reused
    std::unordered_map<uint32_t, uint32_t> peersByHost_;  // connected peers per IPv4 address
    std::vector<ServerPeer*> completedTick_;  // players of rooms whose tick completed this round
    std::unordered_map<uint64_t, uint32_t> probeAddresses_;  // greeted peers by address: the clock probe answers these
    std::vector<uint8_t> scratchFrame_;  // replies encoded per message, reused
    std::vector<std::unique_ptr<ServerPeer>> graveyard_;  // freed after the tick's flush
    size_t peerCount_ = 0;
    size_t playerCount_ = 0;

    RoomServerStats totals_;
    mutable std::mutex statsMutex_;
    RoomServerStats published_;
    double lastHousekeeping_ = 0;
    double lastStatsAt_ = 0;
    bool reportedBatching_ = false;
    RoomServerStats lastStats_;

    std::thread thread_;
    std::atomic<bool> stopThread_{false};
};

}  // namespace vx::room
