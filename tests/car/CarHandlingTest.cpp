// How the real car templates handle on the ground once they are upright on their plane, as they
// are for the whole match after leaving the garage: a sideways slide dies out, a forward roll
// does not, and the travel follows the heading through a turn. Each test prints its figures
// ("[figure] ...") so a change of the physics can be compared by running it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "car/CarMovement.h"
#include "car/CarTestWorld.h"

using namespace vx::engine;
using Vexbrum::CarMovement;

namespace {
const char* const kCars[] = {"brumix13", "vexspark", "brumhauler", "skidlet"};

Vector3 Planar(const Vector3& v) { return {v.x, 0, v.z}; }
// Degrees about Y, as a heading: +Z is 0, +X is 90.
float TravelHeading(const Vector3& v) { return glm::degrees(std::atan2(v.x, v.z)); }
}  // namespace

TEST(CarHandling, ASidewaysSlideDiesOutWithinHalfASecondAndARollForwardKeepsGoing) {
    for (const char* name : kCars) {
        SCOPED_TRACE(name);
        vx::test::CarTestWorld t;
        t.LoadArena();
        // Facing +X in the open south-west quarter; pushed nowhere (the drive is off).
        GameObject* car = t.SpawnUpright(name, {-15, 0.02f, -12}, 90);
        auto* move = car->GetComponent<CarMovement>();
        auto* rb = car->GetComponent<Rigidbody>();
        move->currentMoveForce = 0;
        rb->SetVelocity({0, 0, 8});  // 8 m/s to its left
        float at[4] = {};
        const double marks[4] = {0.25, 0.5, 1, 3};
        double done = 0;
        for (int i = 0; i < 4; ++i) {
            t.Seconds(marks[i] - done);
            done = marks[i];
            at[i] = glm::length(Planar(rb->velocity()));
        }
        std::printf("[figure] %s sideways from 8 m/s: %.2f after 0.25 s, %.2f after 0.5 s, %.2f after 1 s, %.2f after 3 s\n",
                    name, at[0], at[1], at[2], at[3]);
        EXPECT_LT(at[1], 0.5f) << "the slide is not over after half a second";
        EXPECT_LT(std::abs(car->transform().position().z + 12), 2.0f) << "it slid far";

        // Rolling straight ahead it keeps its speed, less the body's drag.
        rb->SetVelocity({8, 0, 0});
        t.Seconds(0.5);
        const float rolled = glm::length(Planar(rb->velocity()));
        std::printf("[figure] %s rolling from 8 m/s: %.2f after 0.5 s\n", name, rolled);
        EXPECT_GT(rolled, 7.0f) << "the grip brakes the car along its heading";
    }
}

TEST(CarHandling, TheTravelFollowsTheHeadingThroughATurnAtTopSpeed) {
    for (const char* name : kCars) {
        SCOPED_TRACE(name);
        vx::test::CarTestWorld t;
        t.LoadArena();
        GameObject* car = t.SpawnUpright(name, {-27, 0.02f, 20}, 90);  // a run along +X
        auto* move = car->GetComponent<CarMovement>();
        auto* rb = car->GetComponent<Rigidbody>();
        t.Seconds(1.3);
        ASSERT_GT(glm::length(Planar(rb->velocity())), move->maxSpeed - 1) << "at top speed";
        move->SetStartRotation();
        move->SetInputTurnMovement(0.25f);  // 90 degrees to the right, towards -Z
        const double marks[4] = {0.5, 1, 2, 3};
        float travel[4] = {}, heading[4] = {};
        double done = 0;
        for (int i = 0; i < 4; ++i) {
            t.Seconds(marks[i] - done);
            done = marks[i];
            travel[i] = math::DeltaAngle(90, TravelHeading(rb->velocity()));
            heading[i] = math::DeltaAngle(90, math::Heading(car->transform().rotation()));
        }
        std::printf("[figure] %s 90-degree turn at top speed, travel/heading turned: %.0f/%.0f after 0.5 s, "
                    "%.0f/%.0f after 1 s, %.0f/%.0f after 2 s, %.0f/%.0f after 3 s\n",
                    name, travel[0], heading[0], travel[1], heading[1], travel[2], heading[2], travel[3], heading[3]);
        EXPECT_NEAR(travel[0], heading[0], 10.0f) << "half a second into the turn the car does not go where it points";
        EXPECT_NEAR(travel[1], heading[1], 5.0f);
        EXPECT_GT(glm::length(Planar(rb->velocity())), move->maxSpeed - 1.5f) << "out of the turn at speed";
    }
}
