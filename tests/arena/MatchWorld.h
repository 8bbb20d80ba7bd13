#pragma once
// The arena scene "Game" on a simulated clock, played in the room layer's offline mode: this
// peer is the room master and owns everything, as in a headless game without --room.

#include <functional>
#include <string>

#include "app/GameHandler.h"
#include "arena/ArenaRandom.h"
#include "arena/GameManager.h"
#include "arena/Spawner.h"
#include "car/CarHealth.h"
#include "car/CarMovement.h"
#include "car/CarScorer.h"
#include "car/CarTestWorld.h"
#include "engine/ui/Text.h"
#include "roomservice/Network.h"

namespace vx::test {

struct MatchWorld : CarTestWorld {
    Vexbrum::GameManager* manager = nullptr;
    Vexbrum::Spawner* spawner = nullptr;

    // `beforeLoad` runs with the shell made, before the scene is loaded (preferences, save).
    explicit MatchWorld(const std::function<void(Vexbrum::GameHandler&)>& beforeLoad = {}) {
        Vexbrum::ArenaRandom::Seed(7);
        if (beforeLoad) beforeLoad(*Vexbrum::GameHandler::Instance());
        room::Network::EnterOfflineRoom("Ann");
        EXPECT_TRUE(world.LoadSceneNow("Game"));
        world.RunFrames(1);
        manager = world.FindObjectOfType<Vexbrum::GameManager>();
        spawner = world.FindObjectOfType<Vexbrum::Spawner>();
    }

    // The world ends without callbacks; the match's listeners on the process-wide hub go first.
    ~MatchWorld() {
        for (engine::GameObject* go : world.AllObjects(false))
            if (!go->transform().parent()) go->SetActive(false);
    }

    engine::GameObject* LocalCar() const { return manager ? manager->LocalCar() : nullptr; }
    // Runs until the local car has driven out of its garage; false when it does not within 10 s.
    bool UntilCarLeftGarage() {
        return world.RunUntil([this] {
            engine::GameObject* car = LocalCar();
            auto* m = car ? car->GetComponent<Vexbrum::CarMovement>() : nullptr;
            return m && !m->restrictMovement;
        }, 10);
    }
    std::string TextAt(const std::string& path) const {
        engine::GameObject* go = world.Find(path);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    bool Active(const std::string& path) const {
        engine::GameObject* go = world.Find(path);
        return go && go->activeInHierarchy();
    }
};

}  // namespace vx::test
