// The car's effects on the real car and effect templates: where each effect appears, which camera
// event each raises, the pooled effects going back once their particles die, and the explosion
// that outlives the car.
#include <gtest/gtest.h>

#include "car/CarDamageInflictor.h"
#include "car/CarHealth.h"
#include "car/CarTestWorld.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/SphereCollider.h"
#include "presentation/CarVFX.h"
#include "uikit/pool/ObjectPool.h"

using namespace vx::engine;
using namespace Vexbrum;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

namespace {
// Each test builds one of these: an arena with a free car, its CarVFX, its pool, and two counters
// hooked to the component's spawn events. A test then pokes the car through messages or its
// health, and reads the result from the counters and from the objects the pool has handed out.
struct VfxWorld : vx::test::CarTestWorld {
    GameObject* car = nullptr;
    CarVFX* vfx = nullptr;
    vx::uikit::ObjectPool* pool = nullptr;
    GameObject* pickup = nullptr;
    vx::test::Counter hits, booms;

    VfxWorld() {
        LoadArena();
        car = SpawnFree("brumix13", {0, 0.6f, 0}, 0);
        vfx = car->GetComponent<CarVFX>();
        pool = car->GetComponent<vx::uikit::ObjectPool>();
        pickup = world.CreateGameObject("Pickup");
        pickup->transform().SetPosition({4, 0.6f, 2});
        // The counters are hooked up before a test raises anything, and they are not reset, so
        // each n is the total for the whole test so far.
        vfx->OnHitEffectSpawned.Add(VexScripts::Events::Callback<>(&hits, &vx::test::Counter::Hit));
        vfx->OnExplosionEffectSpawned.Add(VexScripts::Events::Callback<>(&booms, &vx::test::Counter::Hit));
    }
    // The effects of a template handed out by the car's pool, by position.
    std::vector<GameObject*> Out(const std::string& name) const {
        std::vector<GameObject*> out;
        // The name alone is not enough: IsSpawned also leaves out objects the pool does not count
        // as handed out, such as the car's explosion.
        for (GameObject* go : world.AllObjects(false))
            if (go->GetName() == name && pool->IsSpawned(go)) out.push_back(go);
        return out;
    }
};
}  // namespace

TEST(CarVFX, PickupHitsShowWhereTheyHappenAndAskForTheHitShake) {
    VfxWorld t;
    const Vector3 car = t.car->transform().position();
    // With no contact points the effect falls back to the midpoint of the two bodies. For a car at
    // (0, 0.6, 0) and the pickup at (4, 0.6, 2) that is (2, 0.6, 1).
    Collision noPoints;
    noPoints.gameObject = t.pickup;
    noPoints.transform = &t.pickup->transform();
    VexMessagingExtensions::BroadcastEvent(t.car, GameMessages::EventOnCarContactInteractableEnter, noPoints);
    auto out = t.Out("HitEffect");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->transform().position(), (car + Vector3(4, 0.6f, 2)) / 2.0f) << "halfway between the bodies";
    EXPECT_EQ(out[0]->transform().rotation(), t.vfx->hitEffectRotation);
    EXPECT_EQ(t.hits.n, 1);

    Collision withPoints = noPoints;
    withPoints.contacts.push_back(ContactPoint{{1, 0.5f, 1}, {0, 0, -1}});
    VexMessagingExtensions::BroadcastEvent(t.car, GameMessages::EventOnCarContactInteractableEnter, withPoints);
    out = t.Out("HitEffect");
    ASSERT_EQ(out.size(), 2u);
    // Either entry may be the new one, so both are tried. The first effect still sits at the
    // midpoint and cannot pass for the contact point.
    EXPECT_TRUE(out[0]->transform().position() == Vector3(1, 0.5f, 1) ||
                out[1]->transform().position() == Vector3(1, 0.5f, 1))
        << "at the first contact point";

    auto* trigger = t.pickup->AddComponent<SphereCollider>();
    trigger->isTrigger = true;
    // The trigger message carries a Collider pointer instead of a Collision, so the sphere is cast
    // to its base type before it is sent.
    VexMessagingExtensions::BroadcastEvent(t.car, GameMessages::EventOnCarTriggerInteractableEnter,
                                           static_cast<Collider*>(trigger));
    EXPECT_EQ(t.Out("HitEffect").size(), 3u);
    EXPECT_EQ(t.hits.n, 3);
    EXPECT_EQ(t.booms.n, 0);

    // The exits do nothing; the sparks die and the pool takes every effect back.
    VexMessagingExtensions::BroadcastEvent(t.car, GameMessages::EventOnCarContactInteractableExit, noPoints);
    // No step has run since the first hit, so all three effects are still out when this wait
    // begins. Only here does time pass and let the particles die.
    ASSERT_TRUE(t.world.RunUntil([&] { return t.pool->SpawnedCount() == 0; }, 2));
    EXPECT_EQ(t.hits.n, 3);
}

TEST(CarVFX, ARamTakenShowsTheCollisionEffectAtTheHitPointAndAskForTheBigShake) {
    VfxWorld t;
    auto* health = t.car->GetComponent<CarHealth>();
    EXPECT_FALSE(health->ReduceHealth(30, {0.5f, 0.7f, 1}));
    auto out = t.Out("CarCollisionEffect");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->transform().position(), Vector3(0.5f, 0.7f, 1));
    // The collision effect raises OnExplosionEffectSpawned, the same event as the explosion, so
    // booms counts every big shake whatever caused it.
    EXPECT_EQ(t.booms.n, 1);
    // Its smoke child is one of its particle systems: it goes back once both have died.
    t.world.Step(1.0 / 60);
    EXPECT_EQ(out[0]->GetComponentsInChildren<ParticleSystem>().size(), 2u);
    ASSERT_TRUE(t.world.RunUntil([&] { return t.pool->SpawnedCount() == 0; }, 2));

    // A kill by this car asks for the big shake too, with no particles.
    t.car->GetComponent<CarDamageInflictor>()->OnEnemyKilled.Invoke();
    // The pool was empty before the kill, so a count still at zero shows that only the event was
    // raised.
    EXPECT_EQ(t.booms.n, 2);
    EXPECT_EQ(t.pool->SpawnedCount(), 0);
}

TEST(CarVFX, TheExplosionOutlivesTheCarForTwoSeconds) {
    VfxWorld t;
    auto* health = t.car->GetComponent<CarHealth>();
    health->ReduceHealth(10000, {0, 0, 0});
    ASSERT_TRUE(t.world.RunUntil([&] { return health->isDead; }, 1));
    // Hit and explosion share this counter, so a hit effect shown for the fatal blow as well would
    // make it 2.
    EXPECT_EQ(t.booms.n, 1) << "a predicted kill shows no hit, only the explosion when death comes";
    GameObject* boom = t.world.Find("CarExplosionEffect");
    ASSERT_NE(boom, nullptr);
    EXPECT_FALSE(t.pool->IsSpawned(boom)) << "not from the pool";
    EXPECT_EQ(boom->transform().parent(), nullptr);
    EXPECT_NEAR(glm::distance(boom->transform().position(), t.car->transform().position()), 0, 0.5f) << "where the car died (it rolls on a little)";
    // The Ref turns false once its object is destroyed, so it can still be asked at the end, when
    // the raw pointer could not.
    Ref<GameObject> boomRef(boom);
    t.world.Destroy(t.car);
    // The two waits bracket the lifetime: still there 1.5 seconds after the car is destroyed, gone
    // by 1.5 + 0.6 = 2.1.
    t.Seconds(1.5);
    EXPECT_TRUE(boomRef);
    EXPECT_GT(boomRef->GetComponent<ParticleSystem>()->particleCount() +
                  boomRef->transform().Find("Smoke")->gameObject().GetComponent<ParticleSystem>()->particleCount(),
              0);
    t.Seconds(0.6);
    EXPECT_FALSE(boomRef);
}

TEST(CarVFX, ADisabledCarShowsNothing) {
    VfxWorld t;
    // Only the effects component is switched off. The car still gets the contact message and the
    // health loss, so both routes to an effect are tried.
    t.vfx->SetEnabled(false);
    Collision c;
    c.gameObject = t.pickup;
    c.transform = &t.pickup->transform();
    VexMessagingExtensions::BroadcastEvent(t.car, GameMessages::EventOnCarContactInteractableEnter, c);
    t.car->GetComponent<CarHealth>()->ReduceHealth(10, {0, 0, 0});
    EXPECT_EQ(t.pool->SpawnedCount(), 0);
    EXPECT_EQ(t.hits.n + t.booms.n, 0);
}
