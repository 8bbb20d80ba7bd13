// The built-in player of --autoplay in the real arena, offline, against the computer-driven car
// the match sends after it.
#include <gtest/gtest.h>

#include <cstdio>

#include "MatchWorld.h"
#include "engine/physics/Rigidbody.h"
#include "roomservice/MessageInfo.h"

using namespace vx;
using namespace vx::engine;
using vx::test::MatchWorld;

namespace {
// The launch option on for one test.
struct AutoplayOn {
    AutoplayOn() { Application::launch().autoplay = true; }
    ~AutoplayOn() { Application::launch().autoplay = false; }
};

void Place(GameObject& car, Vector3 at, float heading) {
    auto* rb = car.GetComponent<Rigidbody>();
    at.y = rb->position().y;
    rb->SetPosition(at);
    rb->SetRotation(math::Euler(0, heading, 0));
    rb->SetVelocity(Vector3(0));
    rb->SetAngularVelocity(Vector3(0));
    if (auto* m = car.GetComponent<Vexbrum::CarMovement>()) {
        m->startingRotation = heading;
        m->currentTurnMovement = 0;
        m->targetDirection = math::Euler(0, heading, 0) * math::Forward;
    }
}

// Counts the times a car's health drops.
struct Hits {
    Vexbrum::CarHealth* health;
    float last;
    int n = 0;
    explicit Hits(GameObject& car) : health(car.GetComponent<Vexbrum::CarHealth>()), last(health->Value()) {}
    void Poll() {
        if (health->Value() < last) ++n;
        last = health->Value();
    }
};
}  // namespace

// The player's car has pushed the computer-driven car back against a garage wall, nose to
// nose, and both press on below the speed at which a ram hurts: a ram counts only when a
// contact begins, so pushing on never hurts anyone. The player turns away for a run-up and
// the fight goes on: rams that hurt follow within seconds.
TEST(MatchAutoplay, APlayerPressingAgainstACarTooSlowlyToHurtItTurnsAwayForARunUp) {
    AutoplayOn on;
    MatchWorld m;
    ASSERT_TRUE(m.UntilCarLeftGarage());
    GameObject* player = m.LocalCar();
    ASSERT_TRUE(m.world.RunUntil([&] { return m.manager->LiveCarCount() == 2; }, 10));
    GameObject* ai = nullptr;
    for (const auto& ref : m.manager->activeCarList)
        if (ref.Get() && ref.Get() != player) ai = ref.Get();
    ASSERT_NE(ai, nullptr);
    m.world.RunUntil([] { return false; }, 3);  // out of its garage
    for (GameObject* car : {player, ai})  // tough enough to live through the test
        car->GetComponent<Vexbrum::CarHealth>()->OnInitHealthCall(1e6f, room::MessageInfo{1, 0});
    m.world.RunFrames(2);

    Place(*ai, {-13.2f, 0, -23}, 270);  // its back against the side wall of the south-west garage
    Place(*player, {-15.1f, 0, -23}, 90);
    Hits playerHits(*player), aiHits(*ai);
    m.world.RunUntil(
        [&] {
            playerHits.Poll();
            aiHits.Poll();
            return false;
        },
        30);
    std::printf("[figure] in 30 s from the stand-off: %d rams hurt the player's car, %d the computer-driven car\n",
                playerHits.n, aiHits.n);
    EXPECT_GE(playerHits.n + aiHits.n, 3);
}
