#pragma once
// LobbyAutoplay: the built-in player of --autoplay in the lobby. Shortly after the lobby
// starts it types the --nickname into the nickname field (or keeps the stored one when none
// was given) and presses play, as a player would: through scripted pointer and key input that
// the event system routes to the widgets. When the attempt fails it presses play again after
// retryDelay seconds, at most maxRetries times. Back in the lobby after a match it played to the
// end, it quits the game. Without --autoplay it does nothing.

#include <string>

#include "engine/Component.h"

namespace Vexbrum {

class LobbyManager;

class LobbyAutoplay : public vx::engine::Component {
    VX_TYPE(LobbyAutoplay, vx::engine::Component)
public:
    std::string nicknameField = "Lobby/NicknameField";  // script targets (ScriptPlayer.h)
    std::string playButton = "Lobby/PlayButton";
    float startDelay = 0.5f;  // seconds of game time after the lobby starts
    float retryDelay = 2.0f;
    int maxRetries = 5;

    void Start() override;
    void OnDisable() override;
    static void Describe(vx::engine::Describer<LobbyAutoplay>& d);

private:
    // Queues the input steps: typing (when `nickname` is not empty) then the press of play.
    void Play(const std::string& nickname, double delay);
    int retries_ = 0;
    int failListener_ = 0;
    vx::engine::Ref<LobbyManager> lobby_;
};

}  // namespace Vexbrum
