#pragma once
// MatchReport: what a spectator of the match wants to know, written to the log (and so to the
// console of a headless game): a line when a car joins (its name, on its first nickname
// display) or is destroyed, a progress line every `progressInterval` seconds of game time
// (cars alive, the local car's health, score and coins), and once the result screen shows,
// its texts and the scoreboard's rows. Each change of the scoreboard is written too, stamped
// with the room time, so that the boards of several peers can be compared.

#include <map>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace Vexbrum {

class GameManager;
class ResultScreenPopUpController;
class ScoreBoardController;

class MatchReport : public vx::engine::Component {
    VX_TYPE(MatchReport, vx::engine::Component)
public:
    vx::engine::Ref<ResultScreenPopUpController> resultScreen;
    vx::engine::Ref<ScoreBoardController> scoreboard;
    float progressInterval = 5;  // seconds of game time between progress lines

    // The result screen's texts in one line ("Score: 1200 | Best: 1500 | Coins: 240").
    std::string ResultLine() const;
    std::string ScoreboardLine() const;

    void Start() override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(vx::engine::Describer<MatchReport>& d);

private:
    vx::engine::Routine Progress();
    void OnCarInitialized(vx::engine::GameObject* const& car);
    void OnAIAdded(const int& id, const std::string& name);
    std::string NameOf(const vx::engine::GameObject* car) const;

    vx::engine::Ref<GameManager> manager_;
    int resultListener_ = 0;
    std::map<const vx::engine::GameObject*, std::string> names_;
    std::string lastBoard_;
};

}  // namespace Vexbrum
