// The match camera from its real template: the shake profiles and their decay, the cached
// occasions, and the follow rig wired to a real car.
#include <gtest/gtest.h>

#include <cmath>

#include "car/CarHealth.h"
#include "car/CarMovement.h"
#include "car/CarTestWorld.h"
#include "presentation/CameraController.h"
#include "presentation/CarVFX.h"
#include "presentation/FollowCameraRig.h"
#include "presentation/ScreenShakeController.h"

using namespace vx::engine;
using namespace Vexbrum;

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct CameraWorld : vx::test::CarTestWorld {
    GameObject* rig = nullptr;
    CameraController* camera = nullptr;
    ScreenShakeController* shake = nullptr;
    Transform* shakeObject = nullptr;
    Vector3 rest{0};

    explicit CameraWorld(bool arena = false) {
        if (arena) LoadArena();
        rig = world.Instantiate("CameraRig");
        camera = rig->GetComponent<CameraController>();
        shake = rig->transform().Find("Pivot/MainCamera")->gameObject().GetComponent<ScreenShakeController>();
        shakeObject = &shake->transform();
        rest = shakeObject->localPosition;
    }
    bool AtRest() const { return shakeObject->localPosition == rest; }
    // Frames until the view is back at rest (or `maxSeconds` passed); the offsets seen on the way.
    int CountOffsets(double seconds) {
        int moves = 0;
        Vector3 last = shakeObject->localPosition;
        for (int i = 0; i < static_cast<int>(std::round(seconds / kFrame)); ++i) {
            world.Step(kFrame);
            if (shakeObject->localPosition != last && !AtRest()) ++moves;
            last = shakeObject->localPosition;
        }
        return moves;
    }
};

}  // namespace

TEST(ScreenShake, AOneShotMovesAtItsIntervalWithinTheAmountAndEndsAtRest) {
    CameraWorld t;
    t.shakeObject->localPosition = t.rest = {1, 2, 3};
    t.shake->originalPosition = t.rest;
    t.shake->StartScreenShake(0.5f, 0.4f, 0.05f);
    EXPECT_TRUE(t.AtRest()) << "the first offset waits for more than the interval";
    int moves = 0;
    Vector3 last = t.rest;
    double elapsed = 0;
    while (elapsed < 0.49) {
        t.world.Step(kFrame);
        elapsed += kFrame;
        const Vector3 p = t.shakeObject->localPosition;
        // x and y replace the rest position's (they are not added to it); z stays at rest.
        EXPECT_FLOAT_EQ(p.z, 3);
        if (p != t.rest) {
            EXPECT_LE(glm::length(Vector2(p.x, p.y)), 0.4f + 1e-5f);
        }
        if (p != last) ++moves;
        last = p;
    }
    // One offset on the first frame past 0.05 s, then every fourth frame at 60 frames/s.
    EXPECT_GE(moves, 6);
    EXPECT_LE(moves, 10);
    t.world.RunFrames(3);
    EXPECT_TRUE(t.AtRest());
    EXPECT_FALSE(t.shake->IsShaking());
}

TEST(ScreenShake, ASecondExplosionRestartsTheOneShotFromItsFullDuration) {
    CameraWorld t;
    t.camera->CarExplosionShake();  // 0.45 s
    t.world.RunFrames(18);          // 0.3 s
    t.camera->CarExplosionShake();
    t.world.RunFrames(18);          // 0.6 s after the first: it would have ended by now
    EXPECT_TRUE(t.shake->IsShaking());
    t.world.RunFrames(12);          // 0.5 s after the second
    EXPECT_FALSE(t.shake->IsShaking());
    EXPECT_TRUE(t.AtRest());
}

TEST(ScreenShake, TheBoostShakeMovesEveryFrameFromTheSecondAndStopsAtRestAtOnce) {
    CameraWorld t;
    // Started between frames: the frame that follows is already the second one since the start.
    t.camera->BoostShakeStart();
    EXPECT_TRUE(t.AtRest());
    EXPECT_EQ(t.CountOffsets(0.5), 30);
    t.camera->BoostShakeStop();
    EXPECT_TRUE(t.AtRest());
    t.world.RunFrames(5);
    EXPECT_TRUE(t.AtRest());
    EXPECT_FALSE(t.shake->IsShaking());
}

TEST(ScreenShake, ABoostLongerThan999SecondsEndsItsShakeByItself) {
    CameraWorld t;
    t.camera->BoostShakeStart();
    t.world.RunUntil([] { return false; }, 998.5, 0.25);
    EXPECT_TRUE(t.shake->IsContinuousShaking());
    t.world.RunUntil([] { return false; }, 1.0, 0.25);
    EXPECT_FALSE(t.shake->IsContinuousShaking());
    EXPECT_TRUE(t.AtRest());
}

TEST(ScreenShake, TheFirstShakeToEndRestoresRestAndTheOtherMovesItAgain) {
    CameraWorld t;
    t.camera->BoostShakeStart();
    t.camera->InteractableHitShake();  // 0.25 s, ends first
    t.world.RunFrames(16);             // 0.27 s: the one-shot has ended and restored rest...
    EXPECT_TRUE(t.shake->IsContinuousShaking());
    t.world.Step(kFrame);              // ...and the steady shake moves it again on its next offset
    EXPECT_FALSE(t.AtRest());
    // Stopping the steady shake forgets the one-shot's handle too: a one-shot started before is
    // then no longer stopped by the next start, it runs out by itself.
    t.shake->StartScreenShake(10, 0.2f, 0);
    t.camera->BoostShakeStop();
    EXPECT_TRUE(t.AtRest());
    t.world.RunFrames(2);
    EXPECT_FALSE(t.AtRest()) << "the forgotten one-shot goes on";
    t.shake->StartScreenShake(0.1f, 0.2f, 0);
    t.world.RunFrames(2);
    EXPECT_TRUE(t.shake->IsShaking());
}

TEST(ScreenShake, OccasionsAreBuiltOnceFromTheirProfileAndAMissingOneShakesNothing) {
    CameraWorld t;
    vx::test::LogCapture log;
    // The cached action copies the profile's values: later edits do not reach it.
    t.camera->InteractableHitShake();
    ASSERT_EQ(t.camera->OnCarInteractableHitShake.size(), 1u);
    for (auto& p : t.shake->profiles)
        if (p.ID == "InteractableHit") p.ShakeDuration = 5;
    t.world.RunFrames(20);
    t.camera->InteractableHitShake();
    t.world.RunFrames(20);  // 0.33 s > the cached 0.25 s
    EXPECT_FALSE(t.shake->IsShaking());

    // A trigger that names no profile: no shake, one warning, looked up again next time.
    t.camera->carExplosionTrigger = "NoSuchProfile";
    t.camera->CarExplosionShake();
    t.camera->CarExplosionShake();
    t.world.RunFrames(3);
    EXPECT_TRUE(t.AtRest());
    EXPECT_TRUE(t.camera->OnCarExplosionShake.empty());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Has("NoSuchProfile"));
}

TEST(ScreenShake, SeveralBoostProfilesOfOneIdRunTheLastOne) {
    CameraWorld t;
    t.shake->profiles.push_back({"Boost", 1, 0.001f, 0});
    t.camera->BoostShakeStart();
    EXPECT_EQ(t.camera->OnCarBoostShake.size(), 2u);
    t.world.RunFrames(30);
    EXPECT_LE(glm::length(t.shakeObject->localPosition - t.rest), 0.001f * 1.5f + 1e-6f);
}

TEST(CameraRig, FollowsTheLocalCarShakesOnItsBoostAndStopsWhenItDies) {
    CameraWorld t(true);
    GameObject* car = t.SpawnFree("brumix13", {4, 0.6f, -6}, 90);
    ASSERT_NE(car, nullptr);
    const int boostListeners = car->GetComponent<CarMovement>()->OnEventCarBoostStart.Count();
    t.camera->WireLocalCar(car);
    t.camera->WireLocalCar(car);  // wiring twice adds nothing twice
    auto* rig = t.rig->GetComponent<FollowCameraRig>();
    EXPECT_EQ(rig->Target(), &car->transform());

    // Smooth follow: not at once, but it closes in on the car's position and heading.
    t.world.Step(kFrame);
    EXPECT_GT(glm::length(t.rig->transform().position() - car->transform().position()), 1.0f);
    t.Seconds(3);
    EXPECT_LT(glm::length(t.rig->transform().position() - car->transform().position()), 1.5f);
    EXPECT_LT(std::fabs(math::DeltaAngle(math::Heading(t.rig->transform().rotation()),
                                         math::Heading(car->transform().rotation()))), 5.0f);

    auto* move = car->GetComponent<CarMovement>();
    move->Boost();
    ASSERT_TRUE(move->IsBoosting());
    EXPECT_EQ(move->OnEventCarBoostStart.Count(), boostListeners + 1);
    t.world.RunFrames(3);
    EXPECT_TRUE(t.shake->IsContinuousShaking());
    t.Seconds(move->boostDuration + 0.1);
    EXPECT_FALSE(t.shake->IsContinuousShaking());
    EXPECT_TRUE(t.AtRest());

    // A hit taken from another car is an explosion-sized shake.
    car->GetComponent<CarVFX>()->SpawnCarDamageEffect(car->transform().position());
    EXPECT_TRUE(t.shake->IsShaking());

    // Death: following stops and the camera stays where it is.
    car->GetComponent<CarHealth>()->ReduceHealth(1000);
    ASSERT_TRUE(t.world.RunUntil([&] { return car->GetComponent<CarHealth>()->isDead; }, 1));
    EXPECT_FALSE(rig->followEnabled);
    const Vector3 at = t.rig->transform().position();
    car->transform().SetPosition({-10, 0.6f, 10});
    t.world.RunFrames(10);
    EXPECT_EQ(t.rig->transform().position(), at);
}
