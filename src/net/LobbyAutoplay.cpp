/*
 * Plays the lobby unattended by queueing timed input steps instead of calling the lobby directly.
 * Start either quits after a finished match or listens for failed attempts and queues the first
 * play; each failure queues another until the retries run out. OnDisable detaches the listener.
 */
#include "net/LobbyAutoplay.h"

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptPlayer.h"
#include "arena/MatchAutoplay.h"
#include "net/LobbyManager.h"

namespace Vexbrum {

using vx::engine::Debug::Log;

VX_REGISTER(LobbyAutoplay)

void LobbyAutoplay::Describe(vx::engine::Describer<LobbyAutoplay>& d) {
    d.Field("nicknameField", &LobbyAutoplay::nicknameField);
    d.Field("playButton", &LobbyAutoplay::playButton);
    d.Field("startDelay", &LobbyAutoplay::startDelay).Min(0);
    d.Field("retryDelay", &LobbyAutoplay::retryDelay).Min(0);
    d.Field("maxRetries", &LobbyAutoplay::maxRetries).Min(0);
}

void LobbyAutoplay::Start() {
    const auto& launch = vx::engine::Application::launch();
    if (!launch.autoplay) return;
    // Checked before anything is queued, so a return from a match does not start another one.
    if (MatchAutoplay::FinishedMatches() > 0) {
        Log("autoplay: the match is over and the lobby is back; quitting");
        vx::engine::Application::Quit();
        return;
    }
    lobby_ = vx::engine::World::Current().FindObjectOfType<LobbyManager>();
    if (LobbyManager* lobby = lobby_.Get()) {
        // The listener holds a Ref and checks it on each call, since the event belongs to another
        // object.
        vx::engine::Ref<LobbyAutoplay> self(this);
        failListener_ = lobby->onPlayFailed.AddListener([self] {
            LobbyAutoplay* me = self.Get();
            if (!me || !me->IsActiveAndEnabled() || me->retries_ >= me->maxRetries) return;
            ++me->retries_;
            Log("autoplay: the attempt failed; pressing play again (" + std::to_string(me->retries_) + " of " +
                std::to_string(me->maxRetries) + ")");
            // The empty nickname skips typing, so the field keeps what it already holds.
            me->Play("", me->retryDelay);
        });
    }
    Log(launch.nickname.empty() ? "autoplay: pressing play with the stored nickname"
                                : "autoplay: entering the nickname '" + launch.nickname + "' and pressing play");
    Play(launch.nickname, startDelay);
}

void LobbyAutoplay::OnDisable() {
    // A failListener_ of 0 means no listener was added; resetting it keeps a second disable from
    // removing it twice.
    if (LobbyManager* lobby = lobby_.Get(); lobby && failListener_) lobby->onPlayFailed.RemoveListener(failListener_);
    failListener_ = 0;
}

void LobbyAutoplay::Play(const std::string& nickname, double delay) {
    const double at = vx::engine::Time::time() + delay;
    nlohmann::json steps = nlohmann::json::array();
    if (!nickname.empty()) steps.push_back({{"at", at}, {"type", {nicknameField, nickname}}});
    // The click comes half a second after the typing time, even when nothing is typed: at time 10
    // with delay 2, typing is due at 12 and the click at 12.5.
    steps.push_back({{"at", at + 0.5}, {"click", playButton}});
    try {
        vx::engine::InputSystem::Get().AddSource(vx::engine::ScriptPlayer::FromJson(steps.dump()));
    } catch (const std::exception& e) {
        // A script that cannot be built is logged, and the lobby carries on without those steps.
        vx::engine::Debug::LogError(std::string("autoplay: ") + e.what());
    }
}

}  // namespace Vexbrum
