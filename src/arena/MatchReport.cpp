/*
 * Turns events and polled state into log lines. Global events announce cars, and each new car gets
 * its own nickname and death listeners, which share the names_ map. LateUpdate compares the
 * board's text with the last one written, the Progress routine polls the manager at intervals, and
 * a listener on the manager writes the final texts.
 */
#include "arena/MatchReport.h"

#include <cmath>
#include <cstdio>

#include "arena/GameManager.h"
#include "arena/ResultScreenPopUpController.h"
#include "arena/ScoreBoardController.h"
#include "car/CarController.h"
#include "car/CarHealth.h"
#include "car/CarScorer.h"
#include "core/GameMessages.h"
#include "core/VexMessaging.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Text.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkView.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessaging;

VX_REGISTER(MatchReport)

void MatchReport::Describe(Describer<MatchReport>& d) {
    d.Field("resultScreen", &MatchReport::resultScreen);
    d.Field("scoreboard", &MatchReport::scoreboard);
    d.Field("progressInterval", &MatchReport::progressInterval).Min(0.1);
}

void MatchReport::OnEnable() {
    VexMessaging::AddGlobalEventListener(GameMessages::EventOnCarInitialized,
                                         Callback<GameObject*>(this, &MatchReport::OnCarInitialized));
    VexMessaging::AddGlobalEventListener(GameMessages::EventOnAIAdded, Callback<int, std::string>(this, &MatchReport::OnAIAdded));
}

void MatchReport::OnAIAdded(const int& id, const std::string& name) {
    Debug::Log("match: computer-driven car " + name + " joined (view " + std::to_string(id) + ")");
}

void MatchReport::OnDisable() {
    VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnCarInitialized,
                                            Callback<GameObject*>(this, &MatchReport::OnCarInitialized));
    VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnAIAdded,
                                            Callback<int, std::string>(this, &MatchReport::OnAIAdded));
    // Zero means that no listener was added. The manager is held by a Ref because it may be gone
    // before this component is disabled.
    if (GameManager* gm = manager_.Get(); gm && resultListener_) gm->onShowResultScreen.RemoveListener(resultListener_);
    resultListener_ = 0;
}

void MatchReport::Start() {
    manager_ = GetComponent<GameManager>();
    if (GameManager* gm = manager_.Get()) {
        // The listener holds a Ref, not a bare this, so a call after the component is gone does
        // nothing.
        Ref<MatchReport> self(this);
        // Code listeners run after the scene's bindings: the result screen has its texts by then.
        resultListener_ = gm->onShowResultScreen.AddListener([self](int, int, int) {
            if (MatchReport* me = self.Get()) {
                Debug::Log("match: result screen: " + me->ResultLine());
                Debug::Log("match: scoreboard: " + me->ScoreboardLine());
            }
        });
    }
    StartRoutine(Progress());
}

// Falls back to the object's own name for a car that was not recorded, and to "?" for null.
std::string MatchReport::NameOf(const GameObject* car) const {
    auto it = names_.find(car);
    return it != names_.end() ? it->second : (car ? car->GetName() : std::string("?"));
}

void MatchReport::OnCarInitialized(GameObject* const& car) {
    // A repeated event for a known car stops here, so its listeners are added once and its
    // nickname is not overwritten.
    if (!car || names_.contains(car)) return;
    // The object's name stands in until a nickname arrives, and also marks that none has come yet.
    names_[car] = car->GetName();
    if (const auto* view = car->GetComponent<vx::room::NetworkView>(); view && view->IsRoomOwned())
        Debug::Log("match: a computer-driven car arrives (" + car->GetName() + ")");
    Ref<MatchReport> self(this);
    Ref<GameObject> carRef(car);
    if (auto* controller = car->GetComponent<CarController>()) {
        controller->onSetPlayerNickname.AddListener([self, carRef](std::string nickname) {
            MatchReport* me = self.Get();
            GameObject* c = carRef.Get();
            if (!me || !c) return;
            // Must be read before the next line stores the nickname. A later change of nickname
            // updates the map without another "joined" line.
            const bool first = me->names_[c] == c->GetName();
            me->names_[c] = nickname;
            // A computer-driven car is announced with its name when its autopilot starts.
            const auto* view = c->GetComponent<vx::room::NetworkView>();
            if (first && !(view && view->IsRoomOwned())) Debug::Log("match: " + nickname + " joined (" + c->GetName() + ")");
        });
    }
    if (auto* health = car->GetComponent<CarHealth>()) {
        // The name is looked up at the moment of death, so the line shows the latest nickname.
        health->OnDeath.Add(Callback<>(this, [self, carRef] {
            MatchReport* me = self.Get();
            if (me && carRef) Debug::Log("match: " + me->NameOf(carRef.Get()) + " was destroyed");
        }));
    }
}

// Every change of the board, with the room time, so runs of several peers can be compared.
void MatchReport::LateUpdate() {
    // The text is rebuilt each frame but logged only when it differs. lastBoard_ starts empty, so
    // a board without rows writes nothing at first.
    std::string line = ScoreboardLine();
    if (line == lastBoard_) return;
    lastBoard_ = line;
    char when[32];
    std::snprintf(when, sizeof when, "%.2f", vx::room::Network::Time());
    Debug::Log(std::string("match: board at room time ") + when + ": " + line);
}

Routine MatchReport::Progress() {
    while (true) {
        // The wait comes first, so the first line appears one interval after the start. A missing
        // manager skips a round instead of ending the routine.
        co_await Wait::Seconds(progressInterval);
        GameManager* gm = manager_.Get();
        if (!gm) continue;
        // Seconds are rounded to the nearest whole: at 12.6 s with three cars the line begins
        // "match: 13 s: 3 cars alive".
        std::string line = "match: " + std::to_string(static_cast<int>(std::lround(Time::time()))) + " s: " +
                           std::to_string(gm->LiveCarCount()) + (gm->LiveCarCount() == 1 ? " car alive" : " cars alive");
        // A car that lacks a health or scorer component just leaves that part out of the line.
        if (GameObject* car = gm->LocalCar()) {
            if (auto* h = car->GetComponent<CarHealth>())
                line += ", health " + std::to_string(static_cast<int>(std::lround(h->Value()))) + "/" +
                        std::to_string(static_cast<int>(std::lround(h->maxValue)));
            if (auto* s = car->GetComponent<CarScorer>())
                line += ", score " + std::to_string(s->Score()) + ", coins " + std::to_string(s->Coins());
        } else if (gm->MatchEnded()) {
            // There is no local car to ask any more, so the score and coins come from the manager.
            line += ", your car is destroyed (score " + std::to_string(gm->FinalScore()) + ", coins " +
                    std::to_string(gm->MatchCoins()) + ")";
        } else {
            line += ", your car is on its way";
        }
        Debug::Log(line);
    }
}

std::string MatchReport::ResultLine() const {
    const ResultScreenPopUpController* r = resultScreen.Get();
    if (!r) return "";
    // A missing text becomes an empty string, so the separators and the order of the three values
    // stay the same.
    auto textOf = [](const Ref<Text>& t) { return t ? t->text : std::string(); };
    return textOf(r->finalScoreDisplay) + " | " + textOf(r->topScoreDisplay) + " | Coins: " + textOf(r->coinsDisplay);
}

std::string MatchReport::ScoreboardLine() const {
    const ScoreBoardController* b = scoreboard.Get();
    if (!b) return "";
    std::string line;
    // The comma goes in front of each row but the first: rows A with 120 and B with 90 give "A
    // 120, B 90". They keep the order of Rows(), so a change of order alone also counts as a new
    // board in LateUpdate.
    for (const auto& [name, score] : b->Rows()) line += (line.empty() ? "" : ", ") + name + " " + score;
    return line;
}

}  // namespace Vexbrum
