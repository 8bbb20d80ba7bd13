// The CPU particle emitter: what it emits and when, how its particles move and fade, and when
// an effect counts as over.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/particles/ParticleSystem.h"

using namespace vx::engine;

namespace {
// Sets up a particle system before it first plays. The object is inactive while the component is
// added, so setUp can fill the fields before enabling starts playback. The fixed seed makes random
// choices repeat from run to run. world is declared before go because members are initialised in
// declaration order and go is created from it.
struct Emitter {
    World world;
    GameObject* go = world.CreateGameObject("Fx");
    ParticleSystem* ps = nullptr;
    explicit Emitter(const std::function<void(ParticleSystem&)>& setUp) {
        go->SetActive(false);
        ps = go->AddComponent<ParticleSystem>();
        ps->seed = 7;
        setUp(*ps);
        go->SetActive(true);  // plays on enable
    }
};
constexpr float kDt = 1.0f / 60;
}  // namespace

// Lifetimes of 5 s outlast the longest row, so the live count equals the number emitted. For the
// looping row, 1.2 s of 0.5 s cycles holds bursts at 0, 0.5 and 1.0, and 3 * 4 gives 12.
TEST(ParticleSystem, BurstsAndRateEmitOnScheduleWithinTheCap) {
    const struct {
        const char* what;
        std::function<void(ParticleSystem&)> setUp;
        float seconds;
        int expected;
    } rows[] = {
        {"a burst at 0 leaves on the first step",
         [](ParticleSystem& p) { p.bursts = {{0, 12}}; p.startLifetime = {5, 5}; }, kDt, 12},
        {"a later burst waits for its time",
         [](ParticleSystem& p) { p.bursts = {{0.5f, 5}}; p.startLifetime = {5, 5}; }, 0.4f, 0},
        {"both bursts by their times",
         [](ParticleSystem& p) { p.bursts = {{0, 3}, {0.5f, 5}}; p.startLifetime = {5, 5}; }, 0.6f, 8},
        {"a rate of 30/s for half a second",
         [](ParticleSystem& p) { p.rateOverTime = 30; p.duration = 2; p.startLifetime = {5, 5}; }, 0.5f, 15},
        {"emission stops at the end of a non-looping cycle",
         [](ParticleSystem& p) { p.rateOverTime = 20; p.duration = 0.5f; p.startLifetime = {5, 5}; }, 2.0f, 10},
        {"a looping cycle bursts again",
         [](ParticleSystem& p) { p.bursts = {{0, 4}}; p.duration = 0.5f; p.looping = true; p.startLifetime = {5, 5}; },
         1.2f, 12},
        {"the cap drops what does not fit",
         [](ParticleSystem& p) { p.bursts = {{0, 50}}; p.maxParticles = 20; p.startLifetime = {5, 5}; }, kDt, 20},
    };
    for (const auto& row : rows) {
        Emitter e(row.setUp);
        // Taking 1e-4 off the limit keeps rounding in the summed t from adding a step: 0.5 s must
        // take 30 steps, not 31.
        for (float t = 0; t < row.seconds - 1e-4f; t += kDt) e.ps->Simulate(kDt);
        EXPECT_NEAR(e.ps->particleCount(), row.expected, 1) << row.what;
    }
}

TEST(ParticleSystem, ParticlesMoveFadeAndDieAndThenTheEffectIsOver) {
    Emitter e([](ParticleSystem& p) {
        p.bursts = {{0, 20}};
        p.duration = 0.1f;
        p.startLifetime = {1, 1};
        p.startSpeed = {4, 4};
        p.startSize = {0.5f, 0.5f};
        p.endSizeScale = 2;
        p.startColor = {1, 0.5f, 0, 1};
        p.endColor = {0, 0, 1, 0};
        p.spreadAngle = 0;  // a straight jet along the emitter's forward
    });
    // The pose is set before the first Simulate, so the burst at time 0 leaves from y = 1 and
    // travels upwards.
    e.go->transform().SetPosition({0, 1, 0});
    e.go->transform().SetRotation(math::Euler(-90, 0, 0));  // forward turned straight up
    e.ps->Play();
    e.ps->Simulate(kDt);
    ASSERT_EQ(e.ps->particleCount(), 20);
    // 30 steps of 1/60 s make 0.5 s of a 1 s life. Size runs from 0.5 to 0.5 * 2 = 1, so it should
    // be 0.75; alpha falls from 1 to 0 and blue rises from 0 to 1, so both should be 0.5.
    for (int i = 0; i < 30; ++i) e.ps->Simulate(kDt);  // half its life
    for (const Particle& p : e.ps->Particles()) {
        EXPECT_NEAR(p.position.x, 0, 1e-3);
        EXPECT_NEAR(p.position.y, 1 + 4 * 0.5f, 0.05f) << "rose at its speed";
        EXPECT_NEAR(p.size, 0.75f, 0.02f);
        EXPECT_NEAR(p.color.a, 0.5f, 0.02f) << "halfway faded";
        EXPECT_NEAR(p.color.b, 0.5f, 0.02f);
    }
    EXPECT_FALSE(e.ps->IsPlaying()) << "its 0.1 s cycle is over";
    EXPECT_TRUE(e.ps->IsAlive()) << "but its particles live";
    // With the 31 steps already taken this makes 62, just over 1 s, so the particles have outlived
    // their lifetime even if the emitting step did not age them.
    for (int i = 0; i < 31; ++i) e.ps->Simulate(kDt);
    EXPECT_EQ(e.ps->particleCount(), 0);
    EXPECT_FALSE(e.ps->IsAlive());
}

TEST(ParticleSystem, GravityPullsDragSlowsAndDisablingClears) {
    Emitter e([](ParticleSystem& p) {
        p.bursts = {{0, 5}};
        p.startLifetime = {3, 3};
        p.startSpeed = {0, 0};
        p.gravityModifier = 1;
    });
    e.ps->Simulate(kDt);
    // Summing the fall over 60 steps can miss the exact g/2 by g/120, depending on whether speed
    // or position is updated first, so the position check is looser than the speed check.
    for (int i = 0; i < 60; ++i) e.ps->Simulate(kDt);
    // Fallen for a second: about g/2 metres, moving at about g.
    EXPECT_NEAR(e.ps->Particles().front().position.y, -ParticleSystem::kGravity / 2, 0.2f);
    EXPECT_NEAR(e.ps->Particles().front().velocity.y, -ParticleSystem::kGravity, 0.05f);

    Emitter d([](ParticleSystem& p) {
        p.bursts = {{0, 1}};
        p.startLifetime = {3, 3};
        p.startSpeed = {10, 10};
        p.drag = 2;
    });
    d.ps->Simulate(kDt);
    for (int i = 0; i < 60; ++i) d.ps->Simulate(kDt);
    // Exponential decay at drag 2 leaves 10 * e^-2, about 1.35, after one second. Multiplying by 1
    // - 2/60 on each step would give about 1.31, which the tolerance also admits.
    EXPECT_NEAR(glm::length(d.ps->Particles().front().velocity), 10 * std::exp(-2.0f), 0.1f);

    d.go->SetActive(false);
    EXPECT_EQ(d.ps->particleCount(), 0);
    EXPECT_FALSE(d.ps->IsAlive());
}

TEST(ParticleSystem, ASpreadKeepsEveryParticleInsideItsCone) {
    Emitter e([](ParticleSystem& p) {
        p.bursts = {{0, 200}};
        p.maxParticles = 200;
        p.spreadAngle = 30;
        // The speed must not be zero: the angle below comes from the normalised velocity, which
        // has no direction at rest.
        p.startSpeed = {1, 1};
    });
    e.ps->Simulate(kDt);
    float widest = 0;
    for (const Particle& p : e.ps->Particles()) {
        // The emitter is not rotated, so its forward is +z and the z of the unit velocity is the
        // cosine of the angle to it. The clamp keeps a value rounded just past 1 from making acos
        // return NaN.
        const float angle = glm::degrees(std::acos(std::clamp(glm::normalize(p.velocity).z, -1.0f, 1.0f)));
        widest = std::max(widest, angle);
    }
    EXPECT_LE(widest, 30.01f);
    // The lower bound catches a spread of 30 being taken as the full opening of the cone, which
    // would stop at 15 degrees from the axis.
    EXPECT_GT(widest, 20.0f) << "and fills it";
}
