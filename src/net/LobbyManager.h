#pragma once
// LobbyManager: the lobby's way into a match, and its scene buttons.
//
// Play (JoinGame, through LobbyInputController's event) checks that the room server can be
// reached (otherwise the "no internet" notification and nothing else), sets the nickname and
// runs Connect: connect to the room service with the application version as game version, or
// join at once when still connected. Connected -> join a random room, or create one of
// maxPlayers places when none is open, in one step on the server (so that players who press
// play together meet); no room to join -> create a room; in a room -> "Game" through
// GameHandler::LoadNetworkScene behind the loading screen. A failed connection or a disconnect
// ends the attempt (Reset) and raises onPlayFailed; onPlayConnect marks the start of each
// attempt. When the server itself turns the attempt down (server full, another protocol, a
// player joining too often, a join it refuses for another reason) or refuses to create a room,
// the player is told why in a notification ("Failed!") and the attempt ends, so that play can
// be pressed again. Refusals of operations inside a room are logged by the room layer.
//
// isConnecting is true from the press of play until the attempt fails or the lobby is
// disabled; a connection callback that arrives while it is false starts nothing, so returning
// to the lobby after a match joins no room until play is pressed again.
//
// Shop and Settings load their scenes at once (creating the shell first when it does not exist).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Template.h"
#include "roomservice/NetworkCallbacks.h"
#include "roomservice/NetworkSystem.h"

namespace Vexbrum {

class LobbyManager : public vx::engine::Component, public vx::room::NetworkCallbacks {
    VX_TYPE(LobbyManager, vx::engine::Component)
public:
    uint8_t maxPlayers = 8;
    vx::room::NetworkLogLevel logLevel = vx::room::NetworkLogLevel::ErrorsOnly;
    std::shared_ptr<const vx::engine::Template> notificationTemplate;
    vx::engine::Event<> onPlayConnect;
    vx::engine::Event<> onPlayFailed;
    bool isConnecting = false;

    // The room service's game version: the application's version string.
    static std::string GameVersion();

    void JoinGame(std::string nickname);
    void Connect();
    void CreateRoom();
    void Reset();
    void Shop();
    void Settings();

    void Awake() override;
    void OnDisable() override;

    void OnConnectedToMaster() override;
    void OnJoinRandomFailed(vx::room::ErrorCode, const std::string&) override;
    void OnCreateRoomFailed(vx::room::ErrorCode, const std::string&) override;
    void OnFailedToConnect(const vx::room::DisconnectInfo&) override;
    void OnConnectionFail(const vx::room::DisconnectInfo&) override;
    void OnDisconnected(const vx::room::DisconnectInfo&) override;
    void OnJoinedRoom() override;

    static void Describe(vx::engine::Describer<LobbyManager>& d);

    // The text a player reads when the server turns an attempt down; empty when the failure
    // is one the lobby only reports through onPlayFailed (no answer, a lost connection).
    static std::string RefusalText(const vx::room::DisconnectInfo& info);
    // The same for a refused join: empty when there was only no room to join (the lobby then
    // creates one).
    static std::string JoinRefusalText(vx::room::ErrorCode code, const std::string& message);

private:
    // A "Failed!" notification with `message`, from notificationTemplate.
    void ShowFailure(const std::string& message);
};

}  // namespace Vexbrum
