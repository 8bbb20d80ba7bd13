#pragma once
// Network: the room service as the game uses it, on the current world's NetworkSystem.
//
//   Network::SetNickname("Ann");
//   Network::ConnectUsingSettings(Application::version());   // -> OnConnectedToMaster
//   Network::JoinRandomRoom();                               // -> OnJoinedRoom / OnJoinRandomFailed
//   GameObject* car = Network::Instantiate("Cars/Brumix13", pos, rot);  // built at once here
//   Network::SetLocalPlayerProperties({{"score", 0}});
//
// Callbacks reach every enabled component that implements NetworkCallbacks (see there for
// when each one runs); remote calls go through NetworkView. Offline mode (SetOfflineMode) keeps
// the whole API without a server: this peer is master and owner, and calls loop back with the
// same order rules (OfflineRoom.h). EnterOfflineRoom is the short way there for tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "roomservice/NetworkSystem.h"

namespace vx::room::Network {

// ---- settings (recorded per peer; see NetworkSystem) ------------------------------------
// The room server of this process; also the default of peers made later.
void SetServerAddress(const std::string& host, uint16_t port);
void SetAutoJoinLobby(bool on);
bool GetAutoJoinLobby();
void SetAutomaticallySyncScene(bool on);
bool GetAutomaticallySyncScene();
void SetLogLevel(NetworkLogLevel level);
NetworkLogLevel GetLogLevel();
void SetUserId(const std::string& userId);
void SetNickname(const std::string& nickname);
const std::string& GetNickname();
void SetResendSettings(const ResendSettings& resend);

// ---- connection ----------------------------------------------------------------------
bool ConnectUsingSettings(const std::string& gameVersion);
void Disconnect();
bool IsConnected();
bool IsConnecting();
bool SetOfflineMode(bool offline);
bool IsOfflineMode();
// Offline mode, connected and in the offline room at once (callbacks still follow in the
// next frame): the starting point of component tests.
void EnterOfflineRoom(const std::string& nickname = "Player");

// ---- rooms ---------------------------------------------------------------------------
bool JoinRandomRoom();
// A room the server names, in the default lobby.
bool CreateRoom(uint8_t capacity, bool open = true, bool visible = true);
// A random open room, or a new one of `capacity` when none is open, in one step on the server.
bool JoinOrCreateRoom(uint8_t capacity, bool open = true, bool visible = true);
bool LeaveRoom();
bool InRoom();
std::string GetRoomName();
int GetRoomPlayerCount();
bool IsMasterClient();
std::vector<NetworkPlayer> GetPlayerList();  // everyone in the room, by actor number
std::vector<NetworkPlayer> GetOtherPlayers();
NetworkPlayer GetLocalPlayer();
std::optional<NetworkPlayer> FindPlayer(int32_t actor);
std::optional<NetworkPlayer> GetMasterClient();
void SetLocalPlayerProperties(const Table& changes);

// ---- objects -------------------------------------------------------------------------
engine::GameObject* Instantiate(const std::string& templateName, const engine::Vector3& position,
                                const engine::Quaternion& rotation, uint8_t group = 0, const Value& data = {});
engine::GameObject* InstantiateRoomObject(const std::string& templateName, const engine::Vector3& position,
                                          const engine::Quaternion& rotation, uint8_t group = 0, const Value& data = {});
bool Destroy(engine::GameObject* go);

// ---- events, time, delivery ----------------------------------------------------------
bool RaiseEvent(uint8_t code, const Value& content, bool reliable, const RaiseEventOptions& options);
// The process-wide custom-event callback list: append to it; handlers are never removed by
// the room layer.
std::vector<NetworkSystem::EventCallback>& OnEventCall();
double Time();
void SetMessageQueueRunning(bool running);
bool IsMessageQueueRunning();
// Loads a scene for the room at the end of this frame, holding messages until it is loaded.
bool LoadLevel(const std::string& sceneName);
// The preparation of a scene load done elsewhere (the loading screen): holds messages until
// the scene has loaded. False when there is no such scene.
bool PrepareLoadLevel(const std::string& sceneName);

}  // namespace vx::room::Network
