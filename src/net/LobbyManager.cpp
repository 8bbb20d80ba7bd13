#include "net/LobbyManager.h"

#include "app/GameHandler.h"
#include "app/NetworkClientSettings.h"
#include "app/Scenes.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "roomservice/Network.h"
#include "shop/Notification.h"

namespace Vexbrum {

using vx::engine::Application::internetReachability;
using vx::engine::Debug::LogError;
using vx::engine::NetworkReachability;
namespace Network = vx::room::Network;

namespace {
// The notification's texts (the interface's string table keeps the same words).
constexpr const char* kFailedTitle = "Failed!";
constexpr const char* kInternetNonReachable = "No Internet Connection detected..";
}  // namespace

VX_REGISTER(LobbyManager)

void LobbyManager::Describe(vx::engine::Describer<LobbyManager>& d) {
    d.Field("maxPlayers", &LobbyManager::maxPlayers).Range(1, vx::room::kMaxPlayersPerRoom);
    d.Field("logLevel", &LobbyManager::logLevel).Range(0, 2);
    d.Field("notificationTemplate", &LobbyManager::notificationTemplate);
    d.Field("onPlayConnect", &LobbyManager::onPlayConnect);
    d.Field("onPlayFailed", &LobbyManager::onPlayFailed);
    d.Field("isConnecting", &LobbyManager::isConnecting).InspectOnly();
    d.Method("JoinGame", &LobbyManager::JoinGame);
    d.Method("Shop", &LobbyManager::Shop);
    d.Method("Settings", &LobbyManager::Settings);
}

std::string LobbyManager::GameVersion() { return vx::engine::Application::version(); }

void LobbyManager::Awake() {
    Network::SetAutoJoinLobby(false);
    Network::SetAutomaticallySyncScene(false);
    Network::SetLogLevel(logLevel);
}

void LobbyManager::OnDisable() { isConnecting = false; }

void LobbyManager::JoinGame(std::string nickname) {
    if (internetReachability() == NetworkReachability::NotReachable) {
        vx::engine::GameObject* dialog =
            notificationTemplate ? vx::engine::World::Current().Instantiate(*notificationTemplate) : nullptr;
        Notification* n = dialog ? dialog->GetComponentInChildren<Notification>(true) : nullptr;
        if (n) {
            n->Show(kFailedTitle, kInternetNonReachable, nullptr);
        } else {
            LogError("[" + GetName() + "] no notification template to tell that the room server cannot be reached");
        }
        return;
    }
    Network::SetNickname(nickname);
    Connect();
}

void LobbyManager::Connect() {
    Network::SetUserId(vx::engine::Application::deviceUniqueIdentifier());
    isConnecting = true;
    if (Network::IsConnected()) {
        Network::JoinRandomRoom();
    } else {
        Network::SetResendSettings(NetworkClientSettings::Resend());
        Network::ConnectUsingSettings(GameVersion());
    }
    onPlayConnect.Invoke();
}

void LobbyManager::CreateRoom() { Network::CreateRoom(maxPlayers, true); }

void LobbyManager::Reset() {
    isConnecting = false;
    onPlayFailed.Invoke();
}

void LobbyManager::Shop() {
    if (GameHandler* shell = GameHandler::Instance()) shell->LoadScene(Scenes::Shop, false);
}

void LobbyManager::Settings() {
    if (GameHandler* shell = GameHandler::Instance()) shell->LoadScene(Scenes::Settings, false);
}

void LobbyManager::OnConnectedToMaster() {
    if (isConnecting) Network::JoinRandomRoom();
}

void LobbyManager::OnJoinRandomFailed(vx::room::ErrorCode, const std::string&) { CreateRoom(); }

void LobbyManager::OnFailedToConnect(const vx::room::DisconnectInfo&) { Reset(); }

void LobbyManager::OnConnectionFail(const vx::room::DisconnectInfo&) { Reset(); }

void LobbyManager::OnDisconnected(const vx::room::DisconnectInfo&) { Reset(); }

void LobbyManager::OnJoinedRoom() {
    if (Network::GetRoomPlayerCount() < 1) return;
    if (GameHandler* shell = GameHandler::Instance()) shell->LoadNetworkScene(Scenes::Game, true);
}

}  // namespace Vexbrum
