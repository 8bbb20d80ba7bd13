#pragma once
// NetworkSystem: one peer of the room service inside a World: the room client (or the offline
// room), the registry of network views, the building of networked objects from templates, the
// stream sends and the delivery of callbacks to components. Game code uses the Network facade
// (Network.h), which speaks to the system of the current world; a process normally has one,
// and tests that run several peers give each peer its own World.
//
// Frame hooks: BeginFrame pumps the client (callbacks, remote calls, instantiations, streams
// are delivered there, World.h phase 1); EndFrame writes the streams of the views this peer
// controls that are due and sends what was queued during the frame.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/World.h"
#include "roomservice/NetworkCallbacks.h"
#include "roomservice/NetworkPlayer.h"
#include "roomservice/OfflineRoom.h"
#include "roomservice/RoomClient.h"

namespace vx::engine {
class Template;
}

namespace vx::room {

class NetworkView;

// The room layer's own log detail; room-service warnings and errors are always logged.
enum class NetworkLogLevel { ErrorsOnly = 0, Informational = 1, Full = 2 };

class NetworkSystem : public engine::WorldSystem, private RoomClientListener {
public:
    // The system of the current world, made and adopted by it on first use.
    static NetworkSystem& Get();
    // The system of the current world, or nullptr when there is none.
    static NetworkSystem* Find();

    // The server address a new system starts with (the game sets it once at start-up).
    static void SetDefaultServerAddress(std::string host, uint16_t port);
    // The process-wide list of custom-event handlers: every peer's custom room events are
    // handed to each of them, in list order, inside the pump that delivers the event.
    using EventCallback = std::function<void(uint8_t code, const Value& content, int32_t senderActor)>;
    static std::vector<EventCallback>& EventCallbacks();

    explicit NetworkSystem(engine::World& world);
    ~NetworkSystem() override;

    void BeginFrame() override;
    void EndFrame() override;
    void OnComponentDestroyed(engine::Component& c) override;

    // ---- settings --------------------------------------------------------------------
    void SetServerAddress(std::string host, uint16_t port);
    const std::string& GetServerHost() const { return host_; }
    uint16_t GetServerPort() const { return port_; }
    void SetUserId(std::string id) { userId_ = std::move(id); }
    const std::string& GetUserId() const { return userId_; }
    void SetNickname(const std::string& nickname);
    const std::string& GetNickname() const { return nickname_; }
    bool autoJoinLobby = true;
    bool automaticallySyncScene = false;
    NetworkLogLevel logLevel = NetworkLogLevel::ErrorsOnly;
    ResendSettings resend;  // quick resends and sent-count allowance of the next connection
    // While connected to a server, keep game time from running ahead of wall time: the room's
    // clock and the other peers are real time, so a headless game on a simulated clock (which
    // otherwise runs as fast as the CPU allows) waits for them in BeginFrame.
    bool paceToWallClock = true;

    // ---- connection ------------------------------------------------------------------
    // Connects to the server address with `gameVersion`; only peers of the same version meet.
    // In offline mode "connects" at once. OnConnectedToMaster or OnFailedToConnect follows.
    bool ConnectUsingSettings(const std::string& gameVersion);
    void Disconnect();
    bool IsConnected() const;          // connected, or in offline mode
    bool IsConnecting() const;
    bool SetOfflineMode(bool offline);  // refused (false) while connected to a server
    bool IsOfflineMode() const { return offline_; }

    // ---- rooms -----------------------------------------------------------------------
    bool JoinRandomRoom();
    bool CreateRoom(const RoomOptions& options);
    // One step on the server: a random open room, or a new one with `options` when there is
    // none (OnCreatedRoom then precedes OnJoinedRoom, as for CreateRoom).
    bool JoinOrCreateRoom(const RoomOptions& options);
    bool LeaveRoom();
    bool InRoom() const;
    std::string GetRoomName() const;
    int GetRoomPlayerCount() const;
    int GetRoomCapacity() const;
    bool IsMasterClient() const;
    int32_t GetLocalActor() const;
    int32_t GetMasterActor() const;
    std::vector<NetworkPlayer> GetPlayerList() const;  // by actor number
    NetworkPlayer GetLocalPlayer() const;               // actor 0 when not in a room
    std::optional<NetworkPlayer> FindPlayer(int32_t actor) const;
    void SetLocalPlayerProperties(const Table& changes);

    // ---- objects ---------------------------------------------------------------------
    // Builds `templateName` at once with the ids the room gives its network views and tells
    // the room; other peers (and later joiners) build it from the same template. nullptr,
    // with the reason logged, when not in a room, the template is missing or has no view.
    engine::GameObject* Instantiate(const std::string& templateName, const engine::Vector3& position,
                                    const engine::Quaternion& rotation, uint8_t group = 0, const Value& data = {});
    // The same, owned by the room and controlled by the master (master only).
    engine::GameObject* InstantiateRoomObject(const std::string& templateName, const engine::Vector3& position,
                                              const engine::Quaternion& rotation, uint8_t group = 0,
                                              const Value& data = {});
    // Destroys a networked object on every peer (its controller only); a never-networked one
    // just locally.
    bool Destroy(engine::GameObject* go);

    // ---- remote calls, events, time --------------------------------------------------
    bool SendRemoteCall(NetworkView& view, const std::string& method, RpcTarget target, int32_t targetActor, Array args);
    bool RaiseEvent(uint8_t code, const Value& content, const RaiseEventOptions& options);
    // Room time in seconds (the server's clock; in offline mode and before the first clock
    // answer, seconds since the connection started on this peer's clock).
    double GetTime() const;
    // Pauses (false) or resumes (true) the delivery of everything that arrives: held messages
    // keep their order and follow when delivery resumes.
    void SetMessageQueueRunning(bool running);
    bool IsMessageQueueRunning() const { return running_; }
    // Holds the messages until the scene `sceneName` has loaded, then resumes. Records the
    // scene as the room's scene when automaticallySyncScene is on. False (nothing held) when
    // there is no such scene.
    bool HoldMessagesUntilSceneLoaded(const std::string& sceneName);
    const std::string& GetRoomScene() const { return roomScene_; }

    // ---- views -----------------------------------------------------------------------
    NetworkView* FindView(int32_t viewId) const;
    void RegisterView(NetworkView& view);
    void UnregisterView(const NetworkView& view);
    bool IsMine(const NetworkView& view) const;
    int32_t ControllerOf(const NetworkView& view) const;

    RoomClient& Client() { return client_; }
    engine::World& GetWorld() { return world_; }

    // Reliable traffic of this peer so far: remote calls sent, and everything delivered but
    // streams (calls, instantiations, destructions, players, properties, master changes,
    // events). A count that stops moving tells that the room has gone quiet for this peer.
    std::uint64_t ReliableTraffic() const { return reliableTraffic_; }

private:
    // RoomClientListener
    void OnConnected() override;
    void OnConnectFailed(const DisconnectInfo&) override;
    void OnDisconnected(const DisconnectInfo&) override;
    void OnJoinedRoom() override;
    void OnJoinRandomFailed(ErrorCode, const std::string&) override;
    void OnCreateRoomFailed(ErrorCode, const std::string&) override;
    void OnLeftRoom() override;
    void OnPlayerEntered(const RoomPlayer&) override;
    void OnPlayerLeft(const RoomPlayer&) override;
    void OnPlayerPropertiesChanged(const RoomPlayer&, const Table&) override;
    void OnMasterChanged(int32_t) override;
    void OnInstantiate(const InstantiateInfo&) override;
    void OnDestroy(int32_t viewId, int32_t byActor) override;
    void OnRemoteCall(const RemoteCallInfo&) override;
    void OnEvent(const RoomEventInfo&) override;
    void OnStream(const StreamInfo&) override;
    void OnError(OpCode, ErrorCode, const std::string&) override;

    void Notify(const std::function<void(NetworkCallbacks&)>& f);
    NetworkPlayer MakePlayer(const RoomPlayer& p) const;
    const std::map<int32_t, RoomPlayer>& Players() const;
    // Copies the template with its root inactive, so no component wakes before the views have
    // their ids; *wasActive tells whether the template's root is active.
    engine::GameObject* BuildInactive(const std::string& templateName, const engine::Vector3& position,
                                      const engine::Quaternion& rotation, bool* wasActive);
    // Gives the views of `root` (depth first) their ids, then activates it.
    bool AssignAndActivate(engine::GameObject* root, const std::vector<int32_t>& ids, int32_t owner, int32_t creator,
                           const Value& data, bool wasActive);
    void NotifyInstantiated(engine::GameObject* root, const MessageInfo& info);
    engine::GameObject* InstantiateImpl(const std::string& templateName, const engine::Vector3& position,
                                        const engine::Quaternion& rotation, uint8_t group, const Value& data,
                                        bool roomOwned);
    void DestroyLocal(engine::GameObject* root);
    void DestroyNetworkedObjects(bool includeScene);
    void SendStreams();
    bool Verbose() const { return logLevel != NetworkLogLevel::ErrorsOnly; }
    void Pace();

    engine::World& world_;
    RoomClient client_;
    OfflineRoom offlineRoom_;
    bool offline_ = false;
    bool running_ = true;
    std::uint64_t reliableTraffic_ = 0;
    std::string host_ = "127.0.0.1";
    uint16_t port_ = 5055;
    std::string userId_;
    std::string nickname_;
    std::string gameVersion_;
    bool createPending_ = false;
    double paceGameStart_ = -1;  // unscaled game time and wall time when pacing began
    double paceWallStart_ = 0;
    std::string roomScene_;
    std::string awaitedScene_;
    int sceneListener_ = 0;
    std::unordered_map<int32_t, NetworkView*> views_;  // live views (unregistered before they are freed)
    // Calls of never-networked views (id 0) that loop back through "the server".
    std::deque<std::pair<engine::Ref<NetworkView>, RemoteCallInfo>> localCalls_;
    // Failures found inside a call that the caller hears about as callbacks, like any other.
    std::deque<std::function<void()>> deferred_;
    struct InactiveTemplate {
        std::shared_ptr<const engine::Template> source, inactive;
        bool wasActive = true;
    };
    std::unordered_map<std::string, InactiveTemplate> inactiveTemplates_;
};

}  // namespace vx::room
