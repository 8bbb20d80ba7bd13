// The autopilot of computer-driven cars on real car templates in the test arena: the chase
// through the navigation agent, the scoreboard events, and the ends of an autopilot's life.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/SaveAsset.h"
#include "car/CarController.h"
#include "car/CarHealth.h"
#include "car/CarInput.h"
#include "car/CarScorer.h"
#include "car/CarTestWorld.h"
#include "core/Callback.h"
#include "core/GameMessages.h"
#include "core/VexMessaging.h"
#include "engine/nav/NavMeshAgent.h"

using namespace vx::engine;
using namespace Vexbrum;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessaging;

namespace {

// The three scoreboard events, as heard on the global hub.
struct AiEvents {
    std::vector<std::pair<int, std::string>> added;
    std::vector<std::pair<int, int>> scores;
    std::vector<int> removed;
    Callback<int, std::string> onAdded{this, [this](int id, std::string n) { added.emplace_back(id, n); }};
    Callback<int, int> onScore{this, [this](int id, int s) { scores.emplace_back(id, s); }};
    Callback<int> onRemoved{this, [this](int id) { removed.push_back(id); }};
    AiEvents() {
        VexMessaging::AddGlobalEventListener(GameMessages::EventOnAIAdded, onAdded);
        VexMessaging::AddGlobalEventListener(GameMessages::EventOnAIScoreUpdated, onScore);
        VexMessaging::AddGlobalEventListener(GameMessages::EventOnAIRemoved, onRemoved);
    }
    ~AiEvents() {
        VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnAIAdded, onAdded);
        VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnAIScoreUpdated, onScore);
        VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnAIRemoved, onRemoved);
    }
};

struct AutoPilotWorld : vx::test::CarTestWorld {
    AiEvents events;
    AutoPilotWorld() {
        LoadArena();
        GameHandler::Instance();  // the save record the scorers would bank into
    }
    CarController* Ai(GameObject* car) { return car->GetComponent<CarController>(); }
};

}  // namespace

TEST(CarAutoPilot, WithoutAProviderNothingChanges) {
    AutoPilotWorld t;
    GameObject* car = t.SpawnFree("brumix13", {-10, 0.5f, -10}, 0);
    t.Ai(car)->SetAutoPilot("Bot", nullptr);
    EXPECT_TRUE(car->GetComponent<CarMovement>()->IsEnabled());
    EXPECT_TRUE(car->GetComponent<CarInput>()->IsEnabled());
    EXPECT_EQ(car->GetComponent<NavMeshAgent>(), nullptr);
    EXPECT_FALSE(t.Ai(car)->OnDoUpdate);
    EXPECT_TRUE(t.events.added.empty());
}

// The autopilot car is announced, drives to its target round the pillar, rams it for damage
// and points, and every new total is announced; none of it reaches the player's save record.
TEST(CarAutoPilot, ChasesRamsAndScoresLikeADrivenCarWithoutTouchingTheSave) {
    AutoPilotWorld t;
    GameObject* ai = t.SpawnFree("brumix13", {0, 0.5f, -15}, 0);
    GameObject* victim = t.SpawnFree("skidlet", {0, 0.5f, 15}, 0);
    victim->GetComponent<CarMovement>()->SetEnabled(false);  // parked
    auto* victimHealth = victim->GetComponent<CarHealth>();
    const float before = victimHealth->Value();
    std::vector<std::string> names;
    t.Ai(ai)->onSetPlayerNickname.AddListener([&](std::string n) { names.push_back(n); });
    int asked = 0;
    t.Ai(ai)->SetAutoPilot("Rusty", [&]() -> GameObject* {
        ++asked;
        return victim;
    });
    EXPECT_FALSE(ai->GetComponent<CarMovement>()->IsEnabled());
    EXPECT_FALSE(ai->GetComponent<CarInput>()->IsEnabled());
    auto* agent = ai->GetComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_FLOAT_EQ(agent->speed, ai->GetComponent<CarMovement>()->maxSpeed);
    ASSERT_EQ(t.events.added.size(), 1u);
    EXPECT_EQ(t.events.added[0].second, "Rusty");

    const double coinsBefore = GameHandler::Instance()->playerData->Coins();
    const bool hit = t.world.RunUntil([&] { return victimHealth->Value() < before; }, 20);
    ASSERT_TRUE(hit) << "ai at " << ai->transform().position().x << " " << ai->transform().position().z;
    EXPECT_EQ(names, std::vector<std::string>{"Rusty"});  // via the room: a frame later
    EXPECT_EQ(asked, 1);  // a live target stays the target
    EXPECT_EQ(t.Ai(ai)->targetTransform.Get(), &victim->transform());
    t.Seconds(0.1);
    ASSERT_FALSE(t.events.scores.empty());
    EXPECT_EQ(t.events.scores.back().second, ai->GetComponent<CarScorer>()->Score());
    EXPECT_GT(t.events.scores.back().second, 0);
    EXPECT_EQ(GameHandler::Instance()->playerData->Coins(), coinsBefore);
    EXPECT_EQ(GameHandler::Instance()->playerData->TopScore(), 0);
}

TEST(CarAutoPilot, DrawingItselfLeavesTheTargetEmptyAndAsksAgainNextFrame) {
    AutoPilotWorld t;
    GameObject* ai = t.SpawnFree("brumix13", {0, 0.5f, -15}, 0);
    GameObject* other = t.SpawnFree("skidlet", {10, 0.5f, 15}, 0);
    std::vector<GameObject*> draws = {ai, ai, other};
    std::size_t asked = 0;
    t.Ai(ai)->SetAutoPilot("Selfie", [&]() -> GameObject* { return draws[std::min(asked++, draws.size() - 1)]; });
    t.world.Step(1.0 / 60);
    EXPECT_EQ(asked, 1u);
    EXPECT_FALSE(t.Ai(ai)->targetTransform);
    t.world.Step(1.0 / 60);
    EXPECT_EQ(asked, 2u);
    EXPECT_FALSE(t.Ai(ai)->targetTransform);
    t.world.Step(1.0 / 60);
    EXPECT_EQ(asked, 3u);
    EXPECT_EQ(t.Ai(ai)->targetTransform.Get(), &other->transform());
}

// A destroyed target is replaced by a new draw the next frame; when the provider has nobody
// left, the car destroys itself and leaves the scoreboards once.
TEST(CarAutoPilot, ANewTargetAfterTheOldOneGoesAndNoTargetDestroysTheCar) {
    AutoPilotWorld t;
    GameObject* ai = t.SpawnFree("brumix13", {0, 0.5f, -15}, 0);
    GameObject* first = t.SpawnFree("skidlet", {-10, 0.5f, 15}, 0);
    GameObject* second = t.SpawnFree("vexspark", {10, 0.5f, 15}, 0);
    std::vector<GameObject*> queue = {first, second, nullptr};
    std::size_t asked = 0;
    t.Ai(ai)->SetAutoPilot("Hunter", [&]() -> GameObject* { return queue[std::min(asked++, queue.size() - 1)]; });
    t.world.Step(1.0 / 60);
    EXPECT_EQ(t.Ai(ai)->targetTransform.Get(), &first->transform());
    Destroy(first);
    t.world.Step(1.0 / 60);  // destroyed at the end of this frame
    t.world.Step(1.0 / 60);
    EXPECT_EQ(t.Ai(ai)->targetTransform.Get(), &second->transform());
    EXPECT_EQ(asked, 2u);
    Destroy(second);
    const int id = 0;  // cars made outside a room have view id 0
    Ref<GameObject> self(ai);
    t.world.RunFrames(3);
    EXPECT_FALSE(self);
    EXPECT_EQ(asked, 3u);
    EXPECT_EQ(t.events.removed, std::vector<int>{id});
}

TEST(CarAutoPilot, DeathLeavesTheScoreboardOnceAndStopsTheChase) {
    AutoPilotWorld t;
    GameObject* ai = t.SpawnFree("brumix13", {0, 0.5f, -15}, 0);
    GameObject* other = t.SpawnFree("skidlet", {10, 0.5f, 15}, 0);
    t.Ai(ai)->SetAutoPilot("Doomed", [&]() -> GameObject* { return other; });
    t.world.RunFrames(5);
    auto* health = ai->GetComponent<CarHealth>();
    ASSERT_TRUE(health->ReduceHealth(health->Value() + 10));
    t.world.RunFrames(2);
    EXPECT_EQ(t.events.removed.size(), 1u);
    EXPECT_FALSE(t.Ai(ai)->OnDoUpdate);
    Destroy(ai);  // as the match manager does
    t.world.RunFrames(2);
    EXPECT_EQ(t.events.removed.size(), 1u);
}

namespace {
// A driven car that keeps pressing straight on (no steering, as the built-in player's car does
// while it points at its target), and the computer-driven car sent after it: how often the
// chaser's rams hurt it, over `seconds` of play.
struct StandOff {
    const char* what;
    Vector3 carAt;
    float carHeading;
    Vector3 aiAt;
    float aiHeading;
};

int RamsThatHurt(const StandOff& s, double seconds) {
    AutoPilotWorld t;
    GameObject* car = t.SpawnUpright("brumix13", s.carAt, s.carHeading);
    GameObject* ai = t.SpawnUpright("vexspark", s.aiAt, s.aiHeading);
    auto* health = car->GetComponent<CarHealth>();
    health->currentValue = 1e6f;  // lives through every ram: only the rams are counted
    t.Ai(ai)->SetAutoPilot("Chaser", [&]() -> GameObject* { return car; });
    float last = health->Value();
    int hurt = 0;
    t.world.RunUntil(
        [&] {
            if (health->Value() < last) {
                ++hurt;
                last = health->Value();
            }
            return false;
        },
        seconds);
    return hurt;
}
}  // namespace

// A driven car that pushes its chaser backwards nose to nose (it is the stronger), or that has
// nosed into a wall or a corner: the chaser does not go on pressing against it below its ram
// speed, which deals nothing (a ram counts as a contact begins); it backs off, comes on again
// with a run-up and hurts it, again and again.
TEST(CarAutoPilot, AChaserPressingAgainstItsTargetBacksOffAndRamsAgain) {
    const StandOff cases[] = {
        {"pushes the chaser backwards", {-10, 0.5f, -25}, 0, {-10, 0.5f, -21.1f}, 180},
        {"has nosed into the wall", {10, 0.5f, -28.5f}, 180, {10, 0.5f, -18}, 180},
        {"has nosed into a corner", {28.5f, 0.5f, -28.5f}, 135, {20, 0.5f, -20}, 135},
    };
    for (const StandOff& s : cases) {
        const int hurt = RamsThatHurt(s, 30);
        std::printf("[figure] a car that %s: %d rams that hurt in 30 s\n", s.what, hurt);
        EXPECT_GE(hurt, 2) << s.what;
    }
}
