// The object-pool kit with the game's real effect and number templates: reuse, taking back one
// by one, all at once or after a delay, effects taken back when their particles die, and the
// pool's copies going with it.
#include <gtest/gtest.h>

#include "car/CarTestWorld.h"
#include "engine/Template.h"
#include "engine/particles/ParticleSystem.h"
#include "uikit/pool/ObjectPool.h"

using namespace vx::engine;
using vx::uikit::ObjectPool;

namespace {
struct PoolWorld : vx::test::CarTestWorld {
    GameObject* holder = nullptr;
    ObjectPool* pool = nullptr;
    std::shared_ptr<const Template> number = Resources::LoadTemplate("NumberPopUp");
    std::shared_ptr<const Template> hit = Resources::LoadTemplate("HitEffect");
    PoolWorld() {
        holder = world.CreateGameObject("Pools");
        pool = holder->AddComponent<ObjectPool>();
        pool->poolName = "Effects";
    }
};
}  // namespace

TEST(ObjectPool, HandsOutReadyCopiesAndReusesThoseTakenBack) {
    PoolWorld t;
    ASSERT_TRUE(t.number && t.hit);
    EXPECT_EQ(ObjectPool::Find("Effects"), t.pool);
    EXPECT_EQ(ObjectPool::Find("Nope"), nullptr);

    GameObject* a = t.pool->Spawn(t.number, {1, 2, 3}, math::Euler(0, 90, 0));
    GameObject* b = t.pool->Spawn(t.number, {4, 5, 6}, math::Identity());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b) << "a copy in use is never handed out twice";
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform().position(), Vector3(1, 2, 3));
    EXPECT_EQ(t.pool->SpawnedCount(), 2);

    EXPECT_TRUE(t.pool->Despawn(a));
    EXPECT_FALSE(t.pool->Despawn(a)) << "already taken back";
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform().parent(), &t.holder->transform()) << "parked under the pool";
    EXPECT_EQ(t.pool->AvailableCount(t.number), 1);

    // The spare copy comes back for its own template only, at the new pose.
    GameObject* h = t.pool->Spawn(t.hit, {0, 0, 0}, math::Identity());
    EXPECT_NE(h, a);
    GameObject* again = t.pool->Spawn(t.number, {7, 8, 9}, math::Identity());
    EXPECT_EQ(again, a);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform().position(), Vector3(7, 8, 9));
    EXPECT_EQ(t.pool->CreatedCount(), 3);

    // Something the pool did not hand out is not its to take.
    GameObject* stranger = t.world.CreateGameObject("Stranger");
    EXPECT_FALSE(t.pool->Despawn(stranger));
    EXPECT_TRUE(stranger->activeSelf());

    t.pool->DespawnAll();
    EXPECT_EQ(t.pool->SpawnedCount(), 0);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    EXPECT_FALSE(h->activeSelf());
}

TEST(ObjectPool, ADelayedTakeBackLeavesALaterUseOfTheSameCopyAlone) {
    PoolWorld t;
    GameObject* a = t.pool->Spawn(t.number, {0, 0, 0}, math::Identity());
    t.pool->DespawnAfter(a, 0.5f);
    t.Seconds(0.2);
    t.pool->Despawn(a);
    GameObject* reused = t.pool->Spawn(t.number, {0, 0, 0}, math::Identity());
    ASSERT_EQ(reused, a);
    const auto use = t.pool->UseOf(a);
    t.Seconds(0.5);  // the first timer is due now: it meant the earlier use
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(t.pool->UseOf(a), use);
    EXPECT_FALSE(t.pool->Despawn(a, use + 1));
    EXPECT_TRUE(t.pool->Despawn(a, use));
}

TEST(ObjectPool, AnEffectIsTakenBackByItselfOnceItsParticlesHaveDied) {
    PoolWorld t;
    GameObject* fx = t.pool->Spawn(t.hit, {0, 1, 0}, math::Euler(-90, 0, 0));
    auto* ps = fx->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    t.world.Step(1.0 / 60);
    EXPECT_GT(ps->particleCount(), 0) << "handed out: the stopper played it";
    EXPECT_TRUE(t.pool->IsSpawned(fx));
    t.Seconds(0.4);
    EXPECT_TRUE(t.pool->IsSpawned(fx)) << "sparks still in the air";
    // Its longest-lived particle lasts 0.6 s after the 0.3 s burst cycle.
    ASSERT_TRUE(t.world.RunUntil([&] { return !t.pool->IsSpawned(fx); }, 1.0));
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_EQ(ps->particleCount(), 0);

    // Handed out again, it plays again from the start.
    EXPECT_EQ(t.pool->Spawn(t.hit, {5, 1, 0}, math::Identity()), fx);
    t.world.Step(1.0 / 60);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_NEAR(ps->Particles().front().position.x, 5, 1.0);
}

TEST(ObjectPool, PreloadsItsCopiesAndTakesAllOfThemAlongWhenItGoes) {
    PoolWorld t;
    GameObject* other = t.world.CreateGameObject("Numbers");
    auto* pool = other->AddComponent<ObjectPool>();
    pool->preload.push_back({t.number, 3});
    pool->Awake();  // a pool made in code is filled by its Awake, as one loaded from a template is
    EXPECT_EQ(pool->AvailableCount(t.number), 3);
    GameObject* out = pool->Spawn(t.number, {0, 0, 0}, math::Identity());
    EXPECT_EQ(pool->CreatedCount(), 3) << "preloaded copies are used first";
    Ref<GameObject> outRef(out);
    t.world.Destroy(other);
    t.world.Step(1.0 / 60);
    EXPECT_FALSE(outRef) << "a copy in use at the scene's root goes with its pool";
}

TEST(ObjectPool, NoTemplateGivesNothingAndSaysWhy) {
    PoolWorld t;
    vx::test::LogCapture log;
    EXPECT_EQ(t.pool->Spawn("NoSuchEffect", {0, 0, 0}, math::Identity()), nullptr);
    EXPECT_EQ(t.pool->Spawn(std::shared_ptr<const Template>(), {0, 0, 0}, math::Identity()), nullptr);
    EXPECT_TRUE(log.Has("NoSuchEffect"));
    EXPECT_EQ(t.pool->CreatedCount(), 0);
}
