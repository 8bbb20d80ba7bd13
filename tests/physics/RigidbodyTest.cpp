// Bodies: force modes, frozen axes, kinematic bodies, poses set from code.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "engine/physics/CapsuleCollider.h"

using namespace vx::engine;
using namespace vx::test;

namespace {
// Checks how a Rigidbody answers forces, torques, constraints, kinematic moves, and poses or
// fields set from code. Impulses and velocity changes can be read back at once, while continuous
// forces, transform moves and field edits show after the next step, so the order of write, step
// and read matters in these tests. The two table-driven tests give each case its own World so that
// no body or velocity carries over; the others use the fixture's world.
class RigidbodyTest : public PhysicsFixture {};
}  // namespace

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsDefined) {
    struct Case {
        ForceMode mode;
        bool atOnce;   // impulses act before the step
        float expect;  // x velocity after: push (8, 0, 0) on 4 kg, then one 0.02 s step
    } cases[] = {
        {ForceMode::Impulse, true, 8.0f / 4},
        {ForceMode::VelocityChange, true, 8.0f},
        {ForceMode::Force, false, 8.0f / 4 * 0.02f},
        {ForceMode::Acceleration, false, 8.0f * 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        World w;
        GameObject* go = w.CreateGameObject("Box");
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = 4;
        rb->useGravity = false;
        go->AddComponent<BoxCollider>();
        // With a push of 8 on 4 kg, Impulse gives 8 / 4 = 2 and VelocityChange ignores the mass
        // and gives 8, both before the step. Force gives 8 / 4 * 0.02 = 0.04 and Acceleration 8 *
        // 0.02 = 0.16, both after it.
        rb->AddForce({8, 0, 0}, c.mode);
        EXPECT_NEAR(rb->velocity().x, c.atOnce ? c.expect : 0.0f, 1e-5f);
        w.Step(kStep);
        EXPECT_NEAR(rb->velocity().x, c.expect, 1e-5f);
        // No force is added for this step; one that was not cleared would double the velocity, for
        // example 0.04 to 0.08.
        w.Step(kStep);
        EXPECT_NEAR(rb->velocity().x, c.expect, 1e-5f) << "a force lasts one step";
    }
}

TEST_F(RigidbodyTest, TorqueAndOffCentreForcesSpinTheBody) {
    GameObject* go = world.CreateGameObject("Box");
    auto* rb = go->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->angularDrag = 0;
    go->AddComponent<BoxCollider>();
    // The torque is arm cross force: (1, 0, 0) x (0, 0, 1) = (0, -1, 0), hence the negative spin
    // about Y. No step runs in this test, so both calls must act at once.
    rb->AddForceAtPosition({0, 0, 1}, {1, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-5f);
    EXPECT_LT(rb->angularVelocity().y, -0.1f) << "a push on +X towards +Z turns about -Y";
    const float before = rb->angularVelocity().y;
    // VelocityChange skips the inertia, so the spin rises by exactly the 1 passed in.
    rb->AddTorque({0, 1, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->angularVelocity().y, before + 1.0f, 1e-4f);
}

TEST_F(RigidbodyTest, FrozenAxesStayFrozenUnderForcesTorquesAndImpacts) {
    struct Case {
        const char* name;
        int constraints;
    } cases[] = {
        {"position X", Rigidbody::FreezePositionX},
        {"position Y", Rigidbody::FreezePositionY},
        {"position Z", Rigidbody::FreezePositionZ},
        {"car: position Y, rotation X and Z", 84},
        {"rotation", Rigidbody::FreezeRotation},
        {"all", Rigidbody::FreezeAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        GameObject* go = w.CreateGameObject("Box");
        go->transform().SetPosition({0, 2, 0});
        auto* rb = go->AddComponent<Rigidbody>();
        rb->constraints = c.constraints;
        go->AddComponent<BoxCollider>()->size = {2, 1, 1};
        // Something heavy hits it off-centre from the side and from below.
        GameObject* shot = w.CreateGameObject("Shot");
        shot->transform().SetPosition({-3, 1.3f, 0.4f});
        auto* shotRb = shot->AddComponent<Rigidbody>();
        shotRb->mass = 5;
        shotRb->useGravity = false;
        shot->AddComponent<SphereCollider>()->radius = 0.3f;
        // The shot needs about 0.17 s to cover the 1.7 m to the box's side at x = -1, less its own
        // radius. By then it is at z of about 0.57, just past the box's half depth of 0.5, so it
        // strikes near an edge and turns the box as well as pushing it.
        shotRb->SetVelocity({10, 4, 1});
        const Vector3 p0 = rb->position();
        const Quaternion q0 = rb->rotation();
        for (int i = 0; i < 60; ++i) {
            // Force and torque have a part on each axis and are added anew each step, so every
            // frozen axis is under load for the whole run.
            rb->AddForce({3, 5, -2});
            rb->AddTorque({2, 3, 4});
            w.Step(kStep);
        }
        const Vector3 p = rb->position();
        const int k = c.constraints;
        // Frozen coordinates are compared exactly: the step must leave them alone, not let them
        // drift and pull them back.
        if (k & Rigidbody::FreezePositionX) {
            EXPECT_EQ(p.x, p0.x);
        }
        if (k & Rigidbody::FreezePositionY) {
            EXPECT_EQ(p.y, p0.y);
        }
        if (k & Rigidbody::FreezePositionZ) {
            EXPECT_EQ(p.z, p0.z);
        }
        if (!(k & Rigidbody::FreezePositionX)) {
            EXPECT_NE(p.x, p0.x) << "free axes still move";
        }
        // FreezeRotation is several bits, so the masked value is compared with the whole. For 84
        // the mask gives 80, which is not zero but is not all of 112 either.
        if ((k & Rigidbody::FreezeRotation) == Rigidbody::FreezeRotation) {
            EXPECT_EQ(rb->rotation(), q0);
        }
        if ((k & Rigidbody::FreezeRotationX) && (k & Rigidbody::FreezeRotationZ)) {
            const Vector3 up = rb->rotation() * math::Up;
            EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "stays upright";
        }
        // Rotation about Y is free here, so the torque of 3 about it must show in the heading.
        if (k == 84) {
            EXPECT_GT(std::abs(math::DeltaAngle(0, math::Heading(rb->rotation()))), 1.0f) << "still turns";
        }
    }
}

TEST_F(RigidbodyTest, KinematicBodyMovedByItsTransformPushesADynamicOne) {
    Ground();
    GameObject* pusher = world.CreateGameObject("Pusher");
    pusher->transform().SetPosition({-3, 0.5f, 0});
    auto* kin = pusher->AddComponent<Rigidbody>();
    kin->isKinematic = true;
    pusher->AddComponent<BoxCollider>()->size = {1, 1, 2};
    pusher->AddComponent<ContactLog>();
    Rigidbody* box = Ball({0, 0.5f, 0}, "Box", 1);

    for (int i = 0; i < 50; ++i) {
        // Each step moves 3 * 0.02 = 0.06, so 50 steps cover the 3 m from x = -3 to 0, at 3 m/s.
        pusher->transform().Translate({3 * static_cast<float>(kStep), 0, 0});
        world.Step(kStep);
    }
    EXPECT_NEAR(pusher->transform().position().x, 0.0f, 1e-4f) << "a kinematic body is not pushed back";
    EXPECT_NEAR(kin->velocity().x, 3.0f, 1e-3f) << "its velocity is that of the move";
    // The pusher's front ends at x = 0.5, which puts a ball of radius 0.5 at about 1; the bound
    // leaves room for overlap.
    EXPECT_GT(box->position().x, 0.6f) << "pushed ahead of the pusher";
    int fromPusher = 0;
    // Filtered by name because the ball also logs the ground.
    for (const auto& e : Log(box).entries) fromPusher += e.what == "CollisionEnter" && e.other == "Pusher";
    EXPECT_EQ(fromPusher, 1);
    // The pusher touches the ground too (y = 0.5, half height 0.5), yet the one entry is for the
    // ball: a kinematic body on static ground reports nothing.
    EXPECT_EQ(Log(pusher).Kinds(), std::vector<std::string>{"CollisionEnter"});
}

TEST_F(RigidbodyTest, PoseSetFromCodeMovesBodyAndTransformTogether) {
    Ground();
    GameObject* go = world.CreateGameObject("Car");
    go->transform().SetPosition({0, 0.5f, 0});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->constraints = 84;
    go->AddComponent<BoxCollider>();
    Steps(10);
    rb->SetRotation(math::Euler(0, 90, 0));
    EXPECT_NEAR(math::Heading(go->transform().rotation()), 90.0f, 1e-3f);
    Steps(10);
    EXPECT_NEAR(math::Heading(rb->rotation()), 90.0f, 1e-2f) << "the step does not put the old rotation back";

    // A transform moved by code teleports a dynamic body, keeping its velocity.
    rb->SetVelocity({0, 0, 2});
    go->transform().SetPosition({5, 0.5f, 5});
    // The teleport is taken in and the kept velocity applied in the same step, so z becomes 5 + 2
    // * 0.02 = 5.04.
    world.Step(kStep);
    EXPECT_NEAR(rb->position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(rb->position().z, 5.04f, 1e-2f);

    // MovePosition on a kinematic body gives it the velocity of the move.
    rb->isKinematic = true;
    // The kinematic flag is picked up by a step, so one runs before MovePosition is used.
    world.Step(kStep);
    rb->MovePosition(rb->position() + Vector3(1, 0, 0));
    world.Step(kStep);
    // 1 m in one 0.02 s step is 50 m/s.
    EXPECT_NEAR(rb->velocity().x, 50.0f, 0.1f);
}

TEST_F(RigidbodyTest, FieldsChangedAtRunTimeTakeEffectAtTheNextStep) {
    Ground();
    Rigidbody* ball = Ball({0, 3, 0});
    ball->isKinematic = true;
    Steps(20);
    EXPECT_EQ(ball->position().y, 3.0f) << "kinematic: gravity does not move it";
    ball->isKinematic = false;
    // Changing the radius of a live collider must rebuild its shape; with the old radius of 0.5
    // the ball would come to rest at 0.5.
    ball->GetComponent<SphereCollider>()->radius = 1;
    Steps(100);
    EXPECT_NEAR(ball->position().y, 1.0f, 0.03f) << "dynamic again, resting on its larger sphere";
    ball->drag = 50;
    ball->useGravity = false;
    ball->SetVelocity({10, 0, 0});
    Steps(25);
    EXPECT_LT(ball->velocity().x, 1.0f) << "drag slows it";
}

TEST_F(RigidbodyTest, CapsuleStandsOnItsEndAndRollsOnItsSide) {
    Ground();
    for (int dir : {1, 0}) {
        GameObject* go = world.CreateGameObject("Capsule");
        go->transform().SetPosition({dir * 4.0f, 3, 0});
        auto* rb = go->AddComponent<Rigidbody>();
        rb->constraints = Rigidbody::FreezeRotation;
        auto* cap = go->AddComponent<CapsuleCollider>();
        cap->radius = 0.5f;
        cap->height = 3;
        cap->direction = dir;
        Steps(120);
        // The height of 3 includes the round ends: upright, the centre rests at 3 / 2 = 1.5, and
        // lying along X it rests at the radius.
        EXPECT_NEAR(rb->position().y, dir == 1 ? 1.5f : 0.5f, 0.03f);
        EXPECT_NEAR(cap->bounds().extents[dir], 1.5f, 1e-4f);
    }
}
