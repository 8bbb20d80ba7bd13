// A body resting on the ground with its height and tilt frozen still drives under a force:
// a car whose constraints came while it stood still must not be stuck.
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/physics/Rigidbody.h"
#include "support/PhysicsArena.h"

using namespace vx::engine;

TEST(FrozenDrive, RestingBodyWithFrozenHeightAndTiltMovesUnderForce) {
    World world;
    auto arena = vx::test::PhysicsArena::Build(world);
    Rigidbody* rb = arena.AddCar(world, 0, 0, 0, false);
    world.RunFrames(60);  // settle on the ground
    rb->constraints = Rigidbody::FreezePositionY | Rigidbody::FreezeRotationX | Rigidbody::FreezeRotationZ;
    world.RunFrames(30);
    const Vector3 start = rb->transform().position();
    for (int i = 0; i < 60; ++i) {
        rb->AddForce(Vector3(0, 0, 1) * rb->mass * 10.0f);
        world.Step(1.0 / 60);
    }
    EXPECT_GT(rb->transform().position().z - start.z, 1.0f);
}
