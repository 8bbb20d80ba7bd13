// Friction on real Bullet bodies: a body held at its height and upright keeps the friction of
// its weight, a rolling collider grips only across its axis, and each collider of a compound
// body touches with its own friction.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace vx::engine;
using vx::test::PhysicsFixture;

namespace {
constexpr int kUpright = Rigidbody::FreezePositionY | Rigidbody::FreezeRotationX | Rigidbody::FreezeRotationZ;

// A 1 kg box of 1 x 0.5 x 2 m resting on the ground (friction 0.6) with `constraints` applied
// once it rests, as a car's come after it has driven out of its garage.
Rigidbody* RestingBox(World& w, int constraints, float friction, Vector3 rollingAxis = Vector3(0)) {
    GameObject* go = w.CreateGameObject("Box");
    go->transform().SetPosition({0, 0.25f, 0});
    auto* rb = go->AddComponent<Rigidbody>();
    auto* box = go->AddComponent<BoxCollider>();
    box->size = {1, 0.5f, 2};
    box->friction = friction;
    box->rollingAxis = rollingAxis;
    w.RunFrames(50, 0.02);
    rb->constraints = constraints;
    w.RunFrames(5, 0.02);
    return rb;
}
float SpeedAfter(World& w, Rigidbody* rb, const Vector3& v, double seconds) {
    rb->SetVelocity(v);
    w.RunFrames(static_cast<int>(seconds / 0.02 + 0.5), 0.02);
    return glm::length(rb->velocity());
}
}  // namespace

class FrictionTest : public PhysicsFixture {};

TEST_F(FrictionTest, AFrozenHeightAndTiltKeepTheFrictionOfTheWeight) {
    // Combined friction 0.5 x 0.6 = 0.3: about 2.9 m/s^2, so 4 m/s after 1 s is down to ~1.
    const struct {
        const char* what;
        int constraints;
    } rows[] = {{"free", 0}, {"height and tilt frozen", kUpright}, {"all rotation frozen", Rigidbody::FreezeRotation}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        World w;
        vx::test::PhysicsArena::Build(w);
        Rigidbody* rb = RestingBox(w, row.constraints, 0.5f);
        const float y = rb->position().y;
        EXPECT_NEAR(SpeedAfter(w, rb, {4, 0, 0}, 1.0), 4 - 0.3f * 9.81f, 0.25f);
        if (row.constraints & Rigidbody::FreezePositionY) {
            EXPECT_EQ(rb->position().y, y) << "its height holds";
        }
        const Vector3 up = rb->rotation() * math::Up;
        EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "and it stays upright";
    }
    // Standing still when the constraints came, it still drives off under a force.
    World w;
    vx::test::PhysicsArena::Build(w);
    Rigidbody* rb = RestingBox(w, kUpright, 0.5f);
    const Vector3 start = rb->position();
    for (int i = 0; i < 60; ++i) {
        rb->AddForce({0, 0, 10});
        w.Step(0.02);
    }
    EXPECT_GT(rb->position().z - start.z, 3.0f);
}

TEST_F(FrictionTest, ARollingColliderGripsOnlyAcrossItsAxis) {
    const struct {
        const char* what;
        Vector3 velocity;
        float after;  // speed after 0.5 s
    } rows[] = {
        {"along the axis it rolls on", {0, 0, 4}, 4},
        {"across it, it grips (2.5 x 0.6 = 1.5, about 14.7 m/s^2)", {4, 0, 0}, 0},
        {"askew, only the part across dies", {3, 0, 3}, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        World w;
        vx::test::PhysicsArena::Build(w);
        Rigidbody* rb = RestingBox(w, kUpright, 2.5f, {0, 0, 1});
        EXPECT_NEAR(SpeedAfter(w, rb, row.velocity, 0.5), row.after, 0.1f);
        EXPECT_NEAR(math::DeltaAngle(0, math::Heading(rb->rotation())), 0.0f, 0.5f) << "the grip does not spin it";
    }
}

TEST_F(FrictionTest, EachColliderOfACompoundBodyTouchesWithItsOwnFriction) {
    // A slippery skid under a grippy body box, or the other way round: the one that touches
    // the ground decides, whichever of them was made first.
    const struct {
        const char* what;
        float skid, body;
        float after;  // speed after 1 s from 4 m/s
    } rows[] = {{"a slippery skid", 0, 1, 4}, {"a grippy skid", 1, 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        World w;
        vx::test::PhysicsArena::Build(w);
        GameObject* go = w.CreateGameObject("Sled");
        go->transform().SetPosition({0, 0.6f, 0});
        auto* rb = go->AddComponent<Rigidbody>();
        rb->constraints = Rigidbody::FreezeRotation;
        auto* body = go->AddComponent<BoxCollider>();
        body->size = {1, 0.5f, 2};
        body->friction = row.body;
        GameObject* skidGo = w.CreateGameObject("Skid");
        skidGo->transform().SetParent(&go->transform(), false);
        skidGo->transform().localPosition = {0, -0.45f, 0};
        auto* skid = skidGo->AddComponent<BoxCollider>();
        skid->size = {0.8f, 0.4f, 1.8f};
        skid->friction = row.skid;
        w.RunFrames(50, 0.02);
        EXPECT_NEAR(SpeedAfter(w, rb, {4, 0, 0}, 1.0), row.after, 0.15f);
    }
}
