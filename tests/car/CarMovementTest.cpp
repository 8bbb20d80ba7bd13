// Car movement on real physics bodies in the test arena: leaving the garage, boost, turning,
// what a car in the air or a copy does not do, and righting a car that lies overturned.
#include <gtest/gtest.h>

#include <cstdio>

#include "car/CarController.h"
#include "car/CarMovement.h"
#include "car/CarTestWorld.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/physics/Collision.h"

using namespace vx::engine;
using Vexbrum::CarMovement;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

namespace {
using vx::test::Counter;
float HeadingOf(GameObject* go) { return math::Heading(go->transform().rotation()); }
float PlanarSpeed(Rigidbody* rb) {
    const Vector3 v = rb->velocity();
    return std::sqrt(v.x * v.x + v.z * v.z);
}
}  // namespace

TEST(CarMovement, ReleasedFromTheGarageDrivesOutFiresOnceAndIsUprightASecondLater) {
    vx::test::CarTestWorld t;
    t.LoadArena();
    GameObject* car = t.SpawnInGarage("brumix13", 2);  // south garage, facing +Z
    ASSERT_NE(car, nullptr);
    auto* move = car->GetComponent<CarMovement>();
    auto* rb = car->GetComponent<Rigidbody>();
    const Vector3 start = car->transform().position();

    // Held in the garage: it touches only the garage, so it cannot move, turn or boost.
    t.Seconds(3);
    EXPECT_TRUE(move->InsideGarage());
    EXPECT_FALSE(move->CanMove());
    EXPECT_TRUE(move->restrictMovement);
    EXPECT_LT(glm::length(car->transform().position() - start), 0.1f);
    move->Boost();
    EXPECT_FALSE(move->IsBoosting());

    // Released, as the match manager does: it drives straight out; the manager listens for the
    // exit and hands the car back to ground contact.
    Counter left;
    move->OnEventCarLeftGarage.Add(Callback<>(&left, &Counter::Hit));
    double leftAt = -1;
    move->OnEventCarLeftGarage.Add(Callback<>(&leftAt, [&] { leftAt = t.world.time; }));
    move->OnEventCarLeftGarage.Add(Callback<>(move, [move] { move->bypassGroundContact = false; }));
    move->bypassGroundContact = true;
    ASSERT_TRUE(t.world.RunUntil([&] { return left.n > 0; }, 5));
    EXPECT_EQ(left.n, 1);
    EXPECT_FALSE(move->restrictMovement);
    EXPECT_FALSE(move->InsideGarage());
    EXPECT_TRUE(t.world.RunUntil([&] { return move->CanMove(); }, 0.5));  // down on the ground
    EXPECT_GT(car->transform().position().z, start.z + 2);
    EXPECT_EQ(rb->constraints, 0);

    ASSERT_TRUE(t.world.RunUntil([&] { return rb->constraints != 0; }, 2));
    EXPECT_NEAR(t.world.time - leftAt, CarMovement::kConstraintDelay, 0.05);
    ASSERT_TRUE(move->CanMove());
    EXPECT_EQ(rb->constraints, 84);

    // Entering and leaving a garage again later fires nothing.
    Collision none;
    VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactGarageEnter, none);
    VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactGarageExit, none);
    EXPECT_EQ(left.n, 1);
    EXPECT_GT(PlanarSpeed(rb), 5.0f);  // and it keeps driving: there is no brake
}

TEST(CarMovement, BoostNeedsAFullChargeAndEndsAfterItsDuration) {
    vx::test::CarTestWorld t;
    t.LoadArena();
    GameObject* car = t.SpawnFree("brumix13", {-27, 0.02f, 15}, 90);  // a long run along +X
    auto* move = car->GetComponent<CarMovement>();
    auto* rb = car->GetComponent<Rigidbody>();
    Counter starts, stops;
    move->OnEventCarBoostStart.Add(Callback<>(&starts, &Counter::Hit));
    move->OnEventCarBoostStop.Add(Callback<>(&stops, &Counter::Hit));
    std::vector<std::pair<float, float>> charges;
    move->onBoostChargeUpdated.AddListener([&](float c, float m) { charges.emplace_back(c, m); });
    t.Seconds(1.3);
    EXPECT_GT(PlanarSpeed(rb), move->maxSpeed - 1.5f);
    EXPECT_LE(PlanarSpeed(rb), move->maxSpeed + 0.6f);  // capped at its normal top speed

    // One short of full: nothing at all.
    move->SetCurrentBoostCharge(move->maxBoostCharge - 1);
    charges.clear();
    move->Boost();
    EXPECT_EQ(starts.n, 0);
    EXPECT_TRUE(charges.empty());
    // Above the maximum: stored and reported as the maximum.
    move->SetCurrentBoostCharge(move->maxBoostCharge + 50);
    EXPECT_EQ(move->CurrentBoostCharge(), move->maxBoostCharge);
    EXPECT_EQ(charges.back(), std::make_pair(100.0f, 100.0f));

    move->Boost();
    EXPECT_EQ(starts.n, 1);
    EXPECT_EQ(move->CurrentBoostCharge(), 0);
    EXPECT_EQ(charges.back(), std::make_pair(0.0f, 100.0f));
    move->SetCurrentBoostCharge(move->maxBoostCharge);
    move->Boost();  // already boosting
    EXPECT_EQ(starts.n, 1);

    t.Seconds(1);
    EXPECT_GT(PlanarSpeed(rb), move->maxSpeed + 1.5f);
    EXPECT_LE(PlanarSpeed(rb), move->boostedMaxSpeed + 0.6f);
    t.Seconds(move->boostDuration - 1.2);
    EXPECT_EQ(stops.n, 0);
    t.Seconds(0.4);
    EXPECT_EQ(stops.n, 1);
    EXPECT_FALSE(move->IsBoosting());
    EXPECT_FLOAT_EQ(move->currentMaxSpeed, move->maxSpeed * move->maxSpeed);
    EXPECT_FLOAT_EQ(move->currentMoveForce, move->moveForce);
    // The charge was refilled above, so the next boost is allowed again.
    move->Boost();
    EXPECT_EQ(starts.n, 2);
}

TEST(CarMovement, TurnsTowardsTheRequestedHeadingWithinItsRange) {
    vx::test::CarTestWorld t;
    t.LoadArena();
    GameObject* car = t.SpawnFree("brumix13", {-15, 0.02f, -15}, 0);
    auto* move = car->GetComponent<CarMovement>();
    t.Seconds(0.5);
    move->SetStartRotation();
    move->SetInputTurnMovement(0.25f);  // a quarter of the screen: 90 degrees to the right
    // The push turns at once; the body a step's share of the way (smooth x turnSpeed x dt).
    t.world.Step(t.world.fixedDeltaTime);
    EXPECT_NEAR(move->targetDirection.x, 1.0f, 1e-3f);
    const float share = move->smooth * move->turnSpeed * static_cast<float>(t.world.fixedDeltaTime);
    EXPECT_NEAR(HeadingOf(car), 90 * share, 1.0f) << "the turn is smooth, not at once";
    t.Seconds(1.5);
    EXPECT_NEAR(HeadingOf(car), 90.0f, 3.0f);
    EXPECT_NEAR(move->targetDirection.x, 1.0f, 1e-3f);
    const Vector3 v = car->GetComponent<Rigidbody>()->velocity();
    EXPECT_GT(v.x, 4.0f);  // the push follows the new heading

    // Half the screen asks for 180 degrees; the range clamps it and stores the clamped value.
    move->SetStartRotation();
    move->SetInputTurnMovement(-0.5f);
    t.Seconds(3);
    EXPECT_FLOAT_EQ(move->currentTurnMovement, move->rotationRange.x);
    EXPECT_NEAR(math::DeltaAngle(HeadingOf(car), 90.0f + move->rotationRange.x), 0.0f, 3.0f);

    // A turn value of exactly 0 skips turning: heading and push direction stay.
    move->SetStartRotation();
    move->SetInputTurnMovement(0);
    const Vector3 dir = move->targetDirection;
    const float heading = HeadingOf(car);
    t.Seconds(0.5);
    EXPECT_EQ(move->targetDirection, dir);
    EXPECT_NEAR(math::DeltaAngle(HeadingOf(car), heading), 0.0f, 4.0f);  // only contact wobble
}

TEST(CarMovement, ACarInTheAirNeitherAcceleratesNorTurns) {
    vx::test::CarTestWorld t;
    t.LoadArena();
    GameObject* car = t.SpawnCar("brumix13", {10, 30, 10}, 0);
    auto* move = car->GetComponent<CarMovement>();
    auto* rb = car->GetComponent<Rigidbody>();
    move->restrictMovement = false;
    rb->SetVelocity({2, 0, 0});
    move->SetStartRotation();
    move->SetInputTurnMovement(0.2f);
    t.Seconds(1);
    ASSERT_FALSE(move->CanMove());
    // Keeps its momentum, less the body's drag; no push.
    const float dragged = 2.0f * std::pow(1.0f / (1.0f + rb->drag * 0.02f), 50.0f);
    EXPECT_NEAR(rb->velocity().x, dragged, 0.05f);
    EXPECT_NEAR(rb->velocity().z, 0.0f, 0.05f);
    EXPECT_NEAR(math::DeltaAngle(HeadingOf(car), 0.0f), 0.0f, 0.5f);
}

TEST(CarMovement, AnUprightCarStandingStillDrivesOffWhenSteered) {
    // Constraints come while a car stands still (stopped against a wall, or released in a
    // crowd): it must drive off again, not stay pinned to the ground.
    vx::test::CarTestWorld t;
    t.LoadArena();
    GameObject* car = t.SpawnFree("brumix13", {-27, 0.02f, 15}, 90);
    auto* rb = car->GetComponent<Rigidbody>();
    auto* move = car->GetComponent<CarMovement>();
    move->SetEnabled(false);
    t.Seconds(1);
    rb->constraints = 84;
    t.Seconds(0.5);
    move->SetEnabled(true);
    const Vector3 start = car->transform().position();
    t.Seconds(2);
    EXPECT_GT(glm::length(car->transform().position() - start), 3.0f);
}

TEST(CarMovement, LeavingOneOfSeveralGarageContactsKeepsAReleasedCarHeldUntilTheLast) {
    const struct {
        const char* what;
        bool bypass;           // released by the match manager, still driving out
        bool restrictedAfter;  // after leaving one of its two garage contacts
        int leftAfter;         // OnEventCarLeftGarage raised by then
    } rows[] = {
        {"released, still inside", true, true, 0},
        {"not released: free once any contact ends", false, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        vx::test::CarTestWorld t;
        GameObject* car = t.SpawnCar("brumix13", {0, 40, 0}, 0);
        car->GetComponent<Rigidbody>()->useGravity = false;
        auto* move = car->GetComponent<CarMovement>();
        Counter left;
        move->OnEventCarLeftGarage.Add(Callback<>(&left, &Counter::Hit));
        move->bypassGroundContact = row.bypass;
        Collision none;
        for (int i = 0; i < 2; ++i)
            VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactGarageEnter, none);
        VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactGarageExit, none);
        EXPECT_TRUE(move->InsideGarage());
        EXPECT_EQ(move->restrictMovement, row.restrictedAfter);
        EXPECT_EQ(left.n, row.leftAfter);
        VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactGarageExit, none);
        EXPECT_FALSE(move->restrictMovement) << "out of the last one";
        EXPECT_EQ(left.n, 1);
    }
}

TEST(CarMovement, SteeringIntoAWallKeepsTheCarOnItsSideOfIt) {
    // Scraping west along the south wall (its face at z = -30) while steering into it: each step
    // sets the rotation again, and a spin the car picked up from the wall would let it through.
    const float targets[] = {190, 200, 215};
    for (float target : targets) {
        SCOPED_TRACE(target);
        vx::test::CarTestWorld t;
        t.LoadArena();
        GameObject* car = t.SpawnUpright("brumix13", {20, 0.02f, -28.9f}, 250);
        auto* move = car->GetComponent<CarMovement>();
        car->GetComponent<Rigidbody>()->SetVelocity(car->transform().forward() * 10.0f);
        move->startingRotation = target;
        move->currentTurnMovement = 1e-3f;  // hold the target heading
        float deepest = 10;
        for (int i = 0; i < 150; ++i) {
            t.world.Step(t.world.fixedDeltaTime);
            deepest = std::min(deepest, car->transform().position().z + 30);
        }
        EXPECT_GT(deepest, 0.3f) << "into the wall (car half width 0.6)";
    }
}

// The upright constraints hold the height a car has when they come, for the rest of the match.
// They must come at the ground's height: a car that drove out of its garage is still dropping off
// the garage floor for a moment, and one lying on another car would hang there for good, with no
// grip and, without ground contact, no drive. Driven cars wait a second after the garage and
// computer-driven ones a frame, as the match manager starts them; both then wait for the ground.
TEST(CarMovement, TheUprightConstraintsComeOnlyOnceTheCarStandsOnTheGround) {
    const struct {
        const char* what;
        const char* car;
        bool onAnotherCar;  // else released from its garage, as the match manager does
        bool autoPilot;     // computer-driven from the frame after it left the garage
    } rows[] = {
        {"driven out of its garage", "brumix13", false, false},
        {"the heavy car driven out of its garage", "brumhauler", false, false},
        {"computer-driven out of its garage", "vexspark", false, true},
        {"the nimble car computer-driven out of its garage", "skidlet", false, true},
        {"lying on another car", "brumix13", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        vx::test::CarTestWorld t;
        t.LoadArena();
        t.world.Find("Walls/Pillar")->SetActive(false);  // in the way of a car out of the south garage
        GameObject* chased = t.SpawnFree("brumix13", {20, 0.02f, 20}, 0);  // parked, for the autopilot
        chased->GetComponent<CarMovement>()->SetEnabled(false);
        GameObject* below = nullptr;
        GameObject* car = nullptr;
        if (row.onAnotherCar) {
            below = t.SpawnFree("brumix13", {-15, 0.02f, -12}, 90);
            below->GetComponent<CarMovement>()->SetEnabled(false);
            car = t.SpawnCar(row.car, {-15, 1.0f, -12}, 90);
        } else {
            car = t.SpawnInGarage(row.car, 2);
        }
        ASSERT_NE(car, nullptr);
        auto* move = car->GetComponent<CarMovement>();
        auto* rb = car->GetComponent<Rigidbody>();
        auto* controller = car->GetComponent<Vexbrum::CarController>();
        bool left = false;
        move->OnEventCarLeftGarage.Add(Callback<>(move, [&] {
            move->bypassGroundContact = false;
            move->currentMoveForce = 0;  // rolls on, and stops short of the far wall
            left = true;
        }));
        if (row.onAnotherCar) {
            t.Seconds(0.5);  // come to rest on top
            ASSERT_GT(rb->position().y, 0.5f) << "on the other car";
            move->currentMoveForce = 0;
            Collision none;  // the wait starts as it does when the car leaves its garage
            VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactGarageEnter, none);
            VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactGarageExit, none);
        } else {
            t.Seconds(0.5);
            move->bypassGroundContact = true;
            ASSERT_TRUE(t.world.RunUntil([&] { return left; }, 5)) << "out of the garage";
        }
        if (row.autoPilot) {
            t.world.Step(1.0 / 60);
            controller->SetAutoPilot("Bot", [chased] { return chased; });
        }
        if (row.onAnotherCar) {
            t.Seconds(2);
            EXPECT_EQ(rb->constraints, 0) << "held on top of the other car at " << rb->position().y;
            Destroy(below);
        }
        ASSERT_TRUE(t.world.RunUntil([&] { return rb->constraints != 0; }, 4)) << "never upright";
        EXPECT_EQ(rb->constraints, CarMovement::kFreeDrivingConstraints);
        EXPECT_NEAR(rb->position().y, 0.0f, 0.005f) << "held above or below the ground";
        EXPECT_GT((rb->rotation() * math::Up).y, 0.9999f) << "held tilted";
        t.Seconds(1);
        EXPECT_NEAR(rb->position().y, 0.0f, 0.005f);
        if (row.autoPilot) continue;
        EXPECT_TRUE(move->CanMove()) << "it touches the ground";
        // And it grips: a slide across its heading dies out as on any ground.
        move->currentMoveForce = 0;
        rb->SetVelocity(car->transform().right() * 8.0f);
        t.Seconds(0.5);
        EXPECT_LT(PlanarSpeed(rb), 0.5f) << "no grip";
    }
}

// A car that lands on its roof or side (off another car, off a garage floor) never stands level,
// so the upright constraints never come and nothing else would turn it over: it is put back on
// its wheels once it has lain there, nearly still, for a while, driven or computer-driven, and
// then stands upright at the ground's height as any car does.
TEST(CarMovement, ACarOnItsRoofOrSideIsPutBackOnItsWheels) {
    const struct {
        const char* what;
        const char* car;
        float roll;      // degrees about its length as it drops
        bool autoPilot;  // else driven, pushing forward all the while
    } rows[] = {
        {"driven, on its roof", "brumix13", 180, false},
        {"the heavy car driven, on its side", "brumhauler", 90, false},
        {"computer-driven, on its roof", "vexspark", 180, true},
        {"the nimble car computer-driven, on its other side", "skidlet", -90, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        vx::test::CarTestWorld t;
        t.LoadArena();
        GameObject* chased = t.SpawnFree("brumix13", {20, 0.02f, 20}, 0);  // parked, for the autopilot
        chased->GetComponent<CarMovement>()->SetEnabled(false);
        GameObject* car = t.world.Instantiate(*Resources::LoadTemplate(row.car), {-22, 1.0f, -15},
                                              math::Euler(0, 90, row.roll));
        ASSERT_NE(car, nullptr);
        auto* move = car->GetComponent<CarMovement>();
        auto* rb = car->GetComponent<Rigidbody>();
        Counter righted;
        move->OnEventCarRighted.Add(Callback<>(&righted, &Counter::Hit));
        double rightedAt = -1;
        move->OnEventCarRighted.Add(Callback<>(move, [&] { rightedAt = Time::time(); }));
        const double dropped = Time::time();
        if (row.autoPilot) {
            car->GetComponent<Vexbrum::CarController>()->SetAutoPilot("Bot", [chased] { return chased; });
        } else {
            Collision none;  // out of its garage: the wait for the ground has begun
            VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactGarageEnter, none);
            VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactGarageExit, none);
        }
        t.Seconds(1.2);  // landed and at rest, not yet for long
        ASSERT_LT((rb->rotation() * math::Up).y, 0.5f) << "lies overturned";
        EXPECT_EQ(righted.n, 0) << "righted before it lay still for a while";
        ASSERT_TRUE(t.world.RunUntil([&] { return rb->constraints != 0; }, 4)) << "never upright";
        EXPECT_EQ(righted.n, 1);
        std::printf("[figure] %s: righted %.2f s after the drop, upright constraints %.2f s after\n", row.what,
                    rightedAt - dropped, Time::time() - dropped);
        EXPECT_EQ(rb->constraints, CarMovement::kFreeDrivingConstraints);
        EXPECT_NEAR(rb->position().y, 0.0f, 0.005f) << "held above or below the ground";
        EXPECT_GT((rb->rotation() * math::Up).y, 0.9999f) << "held tilted";
        t.Seconds(1);
        EXPECT_NEAR(rb->position().y, 0.0f, 0.005f);
        if (!row.autoPilot) {
            EXPECT_TRUE(move->CanMove()) << "it touches the ground";
            EXPECT_GT(PlanarSpeed(rb), 5.0f) << "drives off";
        }
    }
}

// Righting is for a car that lies overturned; a crash tips a car for a moment and a car tumbling
// through the air is not at rest: neither is touched.
TEST(CarMovement, ACarTippedForAMomentOrStillTumblingIsNotRighted) {
    const struct {
        const char* what;
        float roll;     // degrees, held for `seconds`
        double seconds;
        float speed;    // m/s it moves at meanwhile
    } rows[] = {
        {"tipped in a crash", 20, 0.3, 0},
        {"on its side, but not for long", 90, 1.0, 0},
        {"on its side, tumbling on", 90, 3.0, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        vx::test::CarTestWorld t;
        t.LoadArena();
        GameObject* car = t.SpawnFree("brumix13", {-10, 0.02f, -15}, 90);
        auto* move = car->GetComponent<CarMovement>();
        auto* rb = car->GetComponent<Rigidbody>();
        move->currentMoveForce = 0;
        Counter righted;
        move->OnEventCarRighted.Add(Callback<>(&righted, &Counter::Hit));
        const Vector3 held{-10, 1.5f, -15};
        for (double s = 0; s < row.seconds; s += 1.0 / 60) {
            rb->SetPosition(held);
            rb->SetRotation(math::Euler(0, 90, row.roll));
            rb->SetVelocity({0, 0, row.speed});
            rb->SetAngularVelocity(Vector3(0));
            t.world.Step(1.0 / 60);
        }
        rb->SetPosition({-10, 0.05f, -15});  // back on its wheels by itself
        rb->SetRotation(math::Euler(0, 90, 0));
        rb->SetVelocity(Vector3(0));
        t.Seconds(2);
        EXPECT_EQ(righted.n, 0);
        EXPECT_TRUE(CarMovement::StandsOnGround(*car));
    }
}
