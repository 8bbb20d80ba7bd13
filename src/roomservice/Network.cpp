/*
 * Free functions over the process's one NetworkSystem, so that game code need not handle the
 * object. Most calls fetch it through S() and pass their arguments on, which leaves state, checks
 * and results to the system. A few add steps of their own: setting the server address, entering an
 * offline room, filtering the player list, raising events and loading a level.
 */
#include "roomservice/Network.h"

#include "engine/World.h"

namespace vx::room::Network {

namespace {
// Gives a reference that callers use untested, whereas Find in SetServerAddress can return null.
NetworkSystem& S() { return NetworkSystem::Get(); }
}  // namespace

void SetServerAddress(const std::string& host, uint16_t port) {
    // The default is set whether or not a system is found; one that is found gets the address as
    // well.
    NetworkSystem::SetDefaultServerAddress(host, port);
    if (NetworkSystem* s = NetworkSystem::Find()) s->SetServerAddress(host, port);
}
// The switches, the log level and the resend settings are assigned straight to fields, so no
// method of the system is called on a change.
void SetAutoJoinLobby(bool on) { S().autoJoinLobby = on; }
bool GetAutoJoinLobby() { return S().autoJoinLobby; }
void SetAutomaticallySyncScene(bool on) { S().automaticallySyncScene = on; }
bool GetAutomaticallySyncScene() { return S().automaticallySyncScene; }
void SetLogLevel(NetworkLogLevel level) { S().logLevel = level; }
NetworkLogLevel GetLogLevel() { return S().logLevel; }
void SetUserId(const std::string& userId) { S().SetUserId(userId); }
void SetNickname(const std::string& nickname) { S().SetNickname(nickname); }
const std::string& GetNickname() { return S().GetNickname(); }
void SetResendSettings(const ResendSettings& resend) { S().resend = resend; }

bool ConnectUsingSettings(const std::string& gameVersion) { return S().ConnectUsingSettings(gameVersion); }
void Disconnect() { S().Disconnect(); }
bool IsConnected() { return S().IsConnected(); }
bool IsConnecting() { return S().IsConnecting(); }
bool SetOfflineMode(bool offline) { return S().SetOfflineMode(offline); }
bool IsOfflineMode() { return S().IsOfflineMode(); }

// The order matters: offline mode is on before the connect, and the join comes after it. The
// results of these steps are not passed on, so a caller that must be sure asks InRoom afterwards.
void EnterOfflineRoom(const std::string& nickname) {
    NetworkSystem& s = S();
    s.SetNickname(nickname);
    s.SetOfflineMode(true);
    s.ConnectUsingSettings("offline");
    s.JoinRandomRoom();
    // Deliver the connection and the join now, so the room is usable at once.
    s.BeginFrame();
}

bool JoinRandomRoom() { return S().JoinRandomRoom(); }
// RoomOptions is filled by position, so the arguments must follow the order of its fields;
// swapping the two flags would still compile.
bool CreateRoom(uint8_t capacity, bool open, bool visible) { return S().CreateRoom(RoomOptions{capacity, open, visible}); }
bool JoinOrCreateRoom(uint8_t capacity, bool open, bool visible) {
    return S().JoinOrCreateRoom(RoomOptions{capacity, open, visible});
}
bool LeaveRoom() { return S().LeaveRoom(); }
bool InRoom() { return S().InRoom(); }
std::string GetRoomName() { return S().GetRoomName(); }
int GetRoomPlayerCount() { return S().GetRoomPlayerCount(); }
bool IsMasterClient() { return S().IsMasterClient(); }
std::vector<NetworkPlayer> GetPlayerList() { return S().GetPlayerList(); }
std::vector<NetworkPlayer> GetOtherPlayers() {
    std::vector<NetworkPlayer> out = S().GetPlayerList();
    // Works on a copy, so the system's own list keeps the local player. Alone in a room, the
    // result is empty.
    std::erase_if(out, [](const NetworkPlayer& p) { return p.isLocal; });
    return out;
}
NetworkPlayer GetLocalPlayer() { return S().GetLocalPlayer(); }
std::optional<NetworkPlayer> FindPlayer(int32_t actor) { return S().FindPlayer(actor); }
// Looks up the master's actor number first, then the player with that number; callers must test
// the result before using it.
std::optional<NetworkPlayer> GetMasterClient() { return S().FindPlayer(S().GetMasterActor()); }
void SetLocalPlayerProperties(const Table& changes) { S().SetLocalPlayerProperties(changes); }

engine::GameObject* Instantiate(const std::string& templateName, const engine::Vector3& position,
                                const engine::Quaternion& rotation, uint8_t group, const Value& data) {
    return S().Instantiate(templateName, position, rotation, group, data);
}
engine::GameObject* InstantiateRoomObject(const std::string& templateName, const engine::Vector3& position,
                                          const engine::Quaternion& rotation, uint8_t group, const Value& data) {
    return S().InstantiateRoomObject(templateName, position, rotation, group, data);
}
bool Destroy(engine::GameObject* go) { return S().Destroy(go); }

bool RaiseEvent(uint8_t code, const Value& content, bool reliable, const RaiseEventOptions& options) {
    // The separate argument wins over the field in options: with false passed and options.reliable
    // true, the event is raised with reliable false. The caller's options stay as they were.
    RaiseEventOptions o = options;
    o.reliable = reliable;
    return S().RaiseEvent(code, content, o);
}
// Hands out the list itself, not a copy, so callers add and remove callbacks directly in it. It
// belongs to the class and needs no instance.
std::vector<NetworkSystem::EventCallback>& OnEventCall() { return NetworkSystem::EventCallbacks(); }
double Time() { return S().GetTime(); }
void SetMessageQueueRunning(bool running) { S().SetMessageQueueRunning(running); }
bool IsMessageQueueRunning() { return S().IsMessageQueueRunning(); }

bool LoadLevel(const std::string& sceneName) {
    // Messages are held before the load starts, so that none meant for the new scene is delivered
    // into the old one. If the hold is refused, no scene is loaded.
    if (!S().HoldMessagesUntilSceneLoaded(sceneName)) return false;
    engine::World::Current().LoadScene(sceneName);
    return true;
}
// Does only the holding half of LoadLevel; loading the scene is then up to the caller.
bool PrepareLoadLevel(const std::string& sceneName) { return S().HoldMessagesUntilSceneLoaded(sceneName); }

}  // namespace vx::room::Network
