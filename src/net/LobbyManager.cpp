/*
 * Takes the player from the play button into a match and reports what went wrong on the way.
 * JoinGame checks the network and calls Connect, which joins a room at once or connects first and
 * lets OnConnectedToMaster join. When no room fits, one is created; OnJoinedRoom then loads the
 * game scene. isConnecting marks an attempt in progress and gates the later steps and the failure
 * dialogs; Reset ends the attempt and raises onPlayFailed.
 */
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
constexpr const char* kServerFull = "The game server is full. Please try again in a moment.";
constexpr const char* kOtherVersion = "This version of the game cannot play on the server. Please update the game.";
constexpr const char* kCannotCreateRoom = "No room could be made for the match. Please try again.";
constexpr const char* kJoiningTooFast = "Too many attempts to join a match. Please wait a moment and try again.";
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

// A connection that completes after the lobby is disabled then joins no room.
void LobbyManager::OnDisable() { isConnecting = false; }

// Shows the message in a new copy of the template. Without a template, or a Notification inside
// it, the message goes to the error log.
void LobbyManager::ShowFailure(const std::string& message) {
    vx::engine::GameObject* dialog =
        notificationTemplate ? vx::engine::World::Current().Instantiate(*notificationTemplate) : nullptr;
    Notification* n = dialog ? dialog->GetComponentInChildren<Notification>(true) : nullptr;
    if (n) {
        n->Show(kFailedTitle, message, nullptr);
    } else {
        LogError("[" + GetName() + "] no notification template to show: " + message);
    }
}

// Gives the text for a connection the server rejected. Any other cause yields an empty string,
// which tells OnFailedToConnect to show no dialog.
std::string LobbyManager::RefusalText(const vx::room::DisconnectInfo& info) {
    using vx::room::ErrorCode;
    if (info.cause != vx::room::DisconnectCause::Rejected) return "";
    switch (info.code) {
        case ErrorCode::ServerFull: return kServerFull;
        case ErrorCode::ProtocolMismatch: return kOtherVersion;
        default: return "The game server refused the connection: " + info.message;
    }
}

// An empty result is a signal, not a missing text: OnJoinRandomFailed answers it by creating a
// room. Other codes yield a message and end the attempt.
std::string LobbyManager::JoinRefusalText(vx::room::ErrorCode code, const std::string& message) {
    using vx::room::ErrorCode;
    switch (code) {
        case ErrorCode::NoMatchingRoom:
        case ErrorCode::RoomFull:
        case ErrorCode::RoomClosed: return "";  // no room to join: the lobby makes one
        case ErrorCode::Flood: return kJoiningTooFast;
        default: return "The game server did not let you into a match: " + message;
    }
}

void LobbyManager::JoinGame(std::string nickname) {
    // Being offline ends here with only the dialog: neither onPlayConnect nor onPlayFailed is
    // raised, and the nickname is not passed on.
    if (internetReachability() == NetworkReachability::NotReachable) {
        ShowFailure(kInternetNonReachable);
        return;
    }
    Network::SetNickname(nickname);
    Connect();
}

void LobbyManager::Connect() {
    Network::SetUserId(vx::engine::Application::deviceUniqueIdentifier());
    // Set before the network calls, because OnConnectedToMaster joins a room only while this is
    // true.
    isConnecting = true;
    if (Network::IsConnected()) {
        Network::JoinOrCreateRoom(maxPlayers, true);
    } else {
        // The resend settings are handed over before the connection that is to use them is opened.
        Network::SetResendSettings(NetworkClientSettings::Resend());
        Network::ConnectUsingSettings(GameVersion());
    }
    onPlayConnect.Invoke();
}

void LobbyManager::CreateRoom() { Network::CreateRoom(maxPlayers, true); }

void LobbyManager::Reset() {
    // Cleared before the event, so a listener that starts a new attempt at once keeps its own
    // isConnecting.
    isConnecting = false;
    onPlayFailed.Invoke();
}

void LobbyManager::Shop() {
    // Without a game handler the button does nothing.
    if (GameHandler* shell = GameHandler::Instance()) shell->LoadScene(Scenes::Shop, false);
}

void LobbyManager::Settings() {
    if (GameHandler* shell = GameHandler::Instance()) shell->LoadScene(Scenes::Settings, false);
}

void LobbyManager::OnConnectedToMaster() {
    // Second half of Connect for a player who was not yet connected; it asks for a room with the
    // same arguments.
    if (isConnecting) Network::JoinOrCreateRoom(maxPlayers, true);
}

void LobbyManager::OnJoinRandomFailed(vx::room::ErrorCode code, const std::string& message) {
    const std::string text = JoinRefusalText(code, message);
    if (text.empty()) {
        CreateRoom();
        return;
    }
    // The server turned the player itself away (the room layer logged why): creating a room
    // would be refused the same way.
    if (!isConnecting) return;
    // The dialog comes before Reset, so it is already up when onPlayFailed listeners run.
    ShowFailure(text);
    Reset();
}

void LobbyManager::OnCreateRoomFailed(vx::room::ErrorCode code, const std::string& message) {
    // Logged even when no attempt is in progress; the dialog and Reset need one. The server's own
    // message goes only to the log, while the player sees a fixed text.
    LogError("[" + GetName() + "] the room server did not create a room: " + message);
    if (!isConnecting) return;
    ShowFailure(code == vx::room::ErrorCode::Flood ? kJoiningTooFast : kCannotCreateRoom);
    Reset();
}

void LobbyManager::OnFailedToConnect(const vx::room::DisconnectInfo& info) {
    // The dialog must be decided before Reset, which clears isConnecting. A timeout, for example,
    // gives an empty text if its cause is not Rejected, so the attempt ends without a dialog from
    // here.
    if (const std::string text = RefusalText(info); !text.empty() && isConnecting) ShowFailure(text);
    Reset();
}

// A lost connection ends the attempt without a dialog from this class; listeners of onPlayFailed
// still hear of it.
void LobbyManager::OnConnectionFail(const vx::room::DisconnectInfo&) { Reset(); }

void LobbyManager::OnDisconnected(const vx::room::DisconnectInfo&) { Reset(); }

void LobbyManager::OnJoinedRoom() {
    // The scene loads only when the room counts at least one player.
    if (Network::GetRoomPlayerCount() < 1) return;
    if (GameHandler* shell = GameHandler::Instance()) shell->LoadNetworkScene(Scenes::Game, true);
}

}  // namespace Vexbrum
