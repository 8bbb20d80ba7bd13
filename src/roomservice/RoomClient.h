#pragma once
// The low-level room client over ENet: connection and handshake, rooms, players and their
// properties, the master role, networked objects, remote calls, events, state streams and the
// room clock. It knows nothing of scenes or components; the game-facing layer builds on it.
//
// Threading: one thread owns a client. Service() is pumped by that thread's loop; it reads the
// network, runs the listener's callbacks and sends what was queued since the last call (one
// ENet packet per channel: operations are batched per tick).
//
// Pausing: while paused, Service keeps the connection and the clock alive but holds every
// callback; SetPaused(false) lets the next Service deliver them in their original order. The
// room state read through the getters (players, master, views) changes as callbacks are
// delivered, so it always matches what the listener has been told.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "roomservice/CodecLimits.h"
#include "roomservice/MessageBatch.h"
#include "roomservice/Protocol.h"
#include "roomservice/ResendSettings.h"
#include "roomservice/RoomClientListener.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace vx::room {

struct ClockProbe;

struct RoomClientSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 5055;
    std::string gameVersion;  // only clients of the same version meet
    std::string userId;
    std::string nickname;
    ResendSettings resend;
    CodecLimits limits{16, 16 * 1024, 4096, kClientMaxMessageBytes};  // the server's frames carry a little more
    double connectTimeoutSeconds = 5;
    double pingIntervalSeconds = 1;  // between clock probes, after a first burst
};

struct RoomOptions {
    uint8_t capacity = 8;
    bool open = true;
    bool visible = true;
};

struct RaiseEventOptions {
    EventReceivers receivers = EventReceivers::Others;
    EventCaching caching = EventCaching::DoNotCache;
    bool reliable = true;
};

class RoomClient {
public:
    enum class State { Disconnected, Connecting, Connected };

    RoomClient();
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    void SetListener(RoomClientListener* listener) { listener_ = listener; }

    // Starts connecting; OnConnected or OnConnectFailed follows from Service. False (with the
    // reason logged) when the address cannot be resolved or a connection is already open.
    bool Connect(const RoomClientSettings& settings);
    // Closes the connection at once; OnDisconnected(Requested) follows from Service.
    void Disconnect();
    void Service();

    State GetState() const { return state_; }
    bool IsConnected() const { return state_ == State::Connected; }
    bool IsInRoom() const { return inRoom_; }

    // Room operations: false when not connected (or not in a room where one is needed); the
    // outcome arrives as a callback.
    bool JoinRandomRoom();
    bool CreateRoom(const RoomOptions& options);
    // Joins a random open room or, when there is none, creates one with `options`, decided in
    // one step on the server: peers asking at the same moment meet. OnJoinedRoom follows (then
    // CreatedCurrentRoom tells which happened), or OnJoinRandomFailed.
    bool JoinOrCreateRoom(const RoomOptions& options);
    // Whether this client created the room it is in: the creator is always the room's first
    // actor, since actor numbers start at 1 and are never given twice in a room.
    bool CreatedCurrentRoom() const { return inRoom_ && actor_ == 1; }
    bool LeaveRoom();
    bool SetRoomFlags(bool open, bool visible);  // master only

    void SetNickname(const std::string& nickname);
    const std::string& GetNickname() const { return settings_.nickname; }
    // Merged into the local player's properties (a null value removes a key). Outside a room
    // they are kept and sent with the next join; inside they reach every peer, this one
    // included, through OnPlayerPropertiesChanged.
    void SetLocalPlayerProperties(const Table& changes);

    const std::string& GetRoomName() const { return roomName_; }
    uint8_t GetRoomCapacity() const { return capacity_; }
    bool IsRoomOpen() const { return open_; }
    int32_t GetLocalActor() const { return actor_; }
    int32_t GetMasterActor() const { return master_; }
    bool IsMaster() const { return inRoom_ && actor_ == master_; }
    const std::map<int32_t, RoomPlayer>& GetPlayers() const { return players_; }
    const RoomPlayer* FindPlayer(int32_t actor) const;

    // Creates an object across the room. Returns its view ids at once (taken from this
    // client's range), or an empty list when not in a room, when a room-owned object is asked
    // for by a non-master, or when the range is used up. Other peers get OnInstantiate.
    std::vector<int32_t> Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                     const Value& data = {}, uint32_t viewCount = 1, bool roomOwned = false,
                                     uint8_t group = 0);
    // Destroys the object of `viewId` across the room (its controller only).
    bool Destroy(int32_t viewId);
    // Owner actor of a view, kRoomOwner for room-owned and scene views, -1 when unknown.
    int32_t GetViewOwner(int32_t viewId) const;
    // Whether this peer controls the view: it owns it, or it is master and the view is room-owned.
    bool IsMine(int32_t viewId) const;

    // Sends a remote call. All and AllBuffered run at once on this peer (inside this call, or
    // queued behind held callbacks while paused); a call to this peer alone (Player with the
    // local actor, MasterClient on the master) never leaves it.
    bool RemoteCall(int32_t viewId, const std::string& method, RpcTarget target, const Array& args,
                    int32_t targetActor = 0);
    bool RaiseEvent(uint8_t code, const Value& payload, const RaiseEventOptions& options = {});
    // Unreliable state of a view this peer controls; false otherwise.
    bool SendStream(int32_t viewId, const Array& data);

    // The room clock in seconds: the server's clock estimated from clock probes (see
    // ClockProbe.h), taking the one of the last few with the shortest round trip; never goes
    // backwards. 0 before the first answer.
    double GetRoomTime() const;
    bool HasRoomTime() const { return !clockSamples_.empty(); }
    // The first tick after room time `after` (seconds) on this room's send grid: the ticks
    // `interval` apart on the room clock, offset by a phase taken from the room's name. Every
    // client of a room that sends its periodic state on these ticks sends at the same moments,
    // so the server gets a room's updates together and relays them in one datagram per peer
    // rather than one per sender; the phase spreads different rooms over the interval.
    // Outside a room, or with no positive interval, it is `after + interval`.
    double NextSendTick(double interval, double after) const;
    double GetRoundTripMs() const { return bestRttMs_; }

    // Bytes and datagrams this client's ENet host has moved since Connect, and the state of
    // the link now: how long since the server was last heard (a healthy link hears it at least
    // every ResendSettings::pingIntervalMs), and how many commands wait in the send queue or
    // for the server's acknowledgement. A link with commands waiting while the server is silent
    // is resending with a backoff: it either recovers or times out.
    struct TransportStats {
        uint64_t bytesSent = 0, bytesReceived = 0, packetsSent = 0, packetsReceived = 0;
        uint32_t silentMs = 0;
        uint32_t waitingCommands = 0;
    };
    TransportStats GetTransportStats() const;

    void SetPaused(bool paused) { paused_ = paused; }
    bool IsPaused() const { return paused_; }
    size_t HeldCount() const { return inbox_.size(); }

private:
    struct LocalCall {
        RemoteCallInfo info;
    };
    struct ConnectionNote {
        bool connected = false;   // true: OnConnected; false: a failure or disconnect
        bool wasConnected = false;
        DisconnectInfo info;
    };
    using Incoming = std::variant<ConnectionNote, JoinedRoomMsg, JoinFailedMsg, LeftRoomMsg, PlayerJoinedMsg, PlayerLeftMsg,
                                  PlayerPropertiesMsg, PlayerNicknameMsg, RoomFlagsMsg, MasterChangedMsg, InstantiatedMsg,
                                  DestroyedMsg, RemoteCallDeliveredMsg, EventDeliveredMsg, StreamDeliveredMsg, ErrorMsg,
                                  LocalCall>;
    struct ViewRecord {
        int32_t objectId;
        int32_t owner;
    };
    struct ClockSample {
        double rttMs;
        double offsetMs;
    };

    double NowMs() const;
    void Pump();
    void HandleEvent(_ENetEvent& ev);
    void HandlePacket(const uint8_t* data, size_t size);
    // ENet's hook for datagrams that are not its own: takes the clock probe's answers.
    static int InterceptDatagram(_ENetHost* host, _ENetEvent* event);
    void AddClockSample(const ClockProbe& probe, double arrivedMs);
    void Deliver(Incoming& item);
    void Flush();
    void CloseTransport();
    void Fail(DisconnectCause cause, ErrorCode code, std::string message);
    void ClearRoom();
    void AddViews(const std::vector<int32_t>& ids, int32_t owner);
    void RemoveObject(int32_t objectId);
    void RunLocal(RemoteCallInfo info);

    RoomClientListener* listener_ = nullptr;
    RoomClientSettings settings_;
    State state_ = State::Disconnected;
    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    bool transportUp_ = false;  // ENet connected (handshake may still be pending)
    double connectStartedMs_ = 0;
    std::chrono::steady_clock::time_point epoch_;

    MessageBatch reliable_;
    MessageBatch unreliable_;
    std::deque<Incoming> inbox_;
    bool paused_ = false;
    bool delivering_ = false;

    bool inRoom_ = false;
    std::string roomName_;
    uint8_t capacity_ = 0;
    bool open_ = false;
    int32_t actor_ = 0;
    int32_t master_ = 0;
    std::map<int32_t, RoomPlayer> players_;
    std::unordered_map<int32_t, ViewRecord> views_;
    int32_t nextViewSeq_ = 1;
    Table pendingProperties_;

    std::vector<ClockSample> clockSamples_;  // the most recent few
    double offsetMs_ = 0;
    double bestRttMs_ = 0;
    double nextPingMs_ = 0;
    int pingsSent_ = 0;
    mutable double lastRoomTime_ = 0;
};

}  // namespace vx::room
