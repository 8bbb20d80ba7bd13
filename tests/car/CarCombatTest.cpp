// Contact classification, rams, health and knockback: real bodies in the test arena for the
// rams, synthetic contact records where the layer or the geometry is the point.
#include <gtest/gtest.h>

#include "car/CarContact.h"
#include "car/CarDamageInflictor.h"
#include "car/CarHealth.h"
#include "car/CarKnockback.h"
#include "car/CarTestWorld.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/physics/Collision.h"
#include "engine/physics/SphereCollider.h"
#include "net/NetworkMessages.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkView.h"

using namespace vx::engine;
using namespace Vexbrum;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

namespace {
using vx::test::Counter;
// Health events as (current, max) pairs.
struct HealthLog {
    std::vector<std::pair<float, float>> reduced, added, init;
    void Attach(CarHealth* h) {
        h->onReducedHealth.AddListener([this](float c, float m) { reduced.emplace_back(c, m); });
        h->onAddedHealth.AddListener([this](float c, float m) { added.emplace_back(c, m); });
        h->onInitHealth.AddListener([this](float c, float m) { init.emplace_back(c, m); });
    }
};
}  // namespace

TEST(CarContact, SortsContactsByTheOtherObjectsLayerFirstMatchWins) {
    vx::test::CarTestWorld t;
    GameObject* car = t.SpawnCar("brumix13", {0, 50, 0}, 0);
    auto* contact = car->GetComponent<CarContact>();
    std::vector<std::string> heard;
    for (std::string_view name : VexScripts::Events::GameMessages::All()) {
        if (name.find("EventOnCarContact") == 0)
            VexMessagingExtensions::AddEventListener(car, name, Callback<Collision>(&heard, [&heard, n = std::string(name)](const Collision&) { heard.push_back(n); }));
    }
    const struct {
        int layer;
        const char* enter;  // nullptr: nothing raised
    } rows[] = {
        {8, "EventOnCarContactGroundEnter"},        {10, "EventOnCarContactGarageEnter"},
        {11, "EventOnCarContactPlayerEnter"},       {12, "EventOnCarContactInteractableEnter"},
        {13, "EventOnCarContactInteractableEnter"}, {9, nullptr},  // walls raise nothing
        {0, nullptr},
    };
    for (const auto& row : rows) {
        GameObject* other = t.world.CreateGameObject("Other");
        other->layer = row.layer;
        Collision c;
        c.gameObject = other;
        heard.clear();
        contact->OnCollisionEnter(c);
        contact->OnCollisionExit(c);
        if (!row.enter) {
            EXPECT_TRUE(heard.empty()) << row.layer;
            continue;
        }
        std::string exit = row.enter;
        exit.replace(exit.size() - 5, 5, "Exit");
        if (row.layer == 11) {
            // Another car: the contact ends only once the two have stayed apart for a while.
            EXPECT_EQ(heard, std::vector<std::string>{row.enter});
            t.Seconds(CarContact::kBounceSeconds + 0.05);
        }
        EXPECT_EQ(heard, (std::vector<std::string>{row.enter, exit})) << row.layer;
    }
    // Cars bouncing off each other and touching again within that time stay in one contact.
    GameObject* other = t.world.CreateGameObject("OtherCar");
    other->layer = 11;
    Collision bump;
    bump.gameObject = other;
    heard.clear();
    for (int i = 0; i < 3; ++i) {
        contact->OnCollisionEnter(bump);
        contact->OnCollisionExit(bump);
        t.Seconds(CarContact::kBounceSeconds * 0.6);
    }
    EXPECT_EQ(heard, std::vector<std::string>{"EventOnCarContactPlayerEnter"});
    t.Seconds(CarContact::kBounceSeconds);
    EXPECT_EQ(heard, (std::vector<std::string>{"EventOnCarContactPlayerEnter", "EventOnCarContactPlayerExit"}));
    contact->OnCollisionEnter(bump);  // apart long enough: a new collision
    EXPECT_EQ(heard.back(), "EventOnCarContactPlayerEnter");
    // A layer in both the ground and the player mask counts as ground.
    contact->playerLayer |= contact->groundLayer;
    GameObject* both = t.world.CreateGameObject("Both");
    both->layer = 8;
    Collision c;
    c.gameObject = both;
    heard.clear();
    contact->OnCollisionEnter(c);
    EXPECT_EQ(heard, std::vector<std::string>{"EventOnCarContactGroundEnter"});
}

TEST(CarDamage, AFrontalRamAtSpeedDealsItsDamageAndTheCarRammedFromBehindDealsNone) {
    vx::test::CarTestWorld t;
    t.LoadArena();
    GameObject* attacker = t.SpawnFree("brumix13", {-12, 0.02f, -20}, 90);
    GameObject* victim = t.SpawnFree("brumix13", {6, 0.02f, -20}, 90);
    victim->GetComponent<CarMovement>()->SetEnabled(false);  // parked, facing away
    auto* attackerHealth = attacker->GetComponent<CarHealth>();
    auto* victimHealth = victim->GetComponent<CarHealth>();
    ASSERT_FLOAT_EQ(victimHealth->Value(), 150);
    float speedAtHit = -1;
    auto* inflictor = attacker->GetComponent<CarDamageInflictor>();
    VexMessagingExtensions::AddEventListener(attacker, GameMessages::EventOnCarContactPlayerEnter,
                                             Callback<Collision>(&speedAtHit, [&](const Collision& c) {
                                                 if (speedAtHit < 0) speedAtHit = inflictor->ImpactSpeed(c);
                                             }));
    Counter damaged;
    attacker->GetComponent<CarDamageInflictor>()->OnEnemyDamaged.Add(Callback<>(&damaged, &Counter::Hit));
    ASSERT_TRUE(t.world.RunUntil([&] { return victimHealth->Value() < 150; }, 4));
    ASSERT_GT(speedAtHit, 5.0f);
    const float expected = 20 + (speedAtHit - 5) * 5;
    EXPECT_NEAR(victimHealth->Value(), 150 - expected, 0.01f);
    EXPECT_EQ(damaged.n, 1);
    EXPECT_FLOAT_EQ(attackerHealth->Value(), 150);  // the rammed car's rear hit nothing
    // The victim was shoved forwards, along the attacker's heading.
    EXPECT_GT(victim->GetComponent<Rigidbody>()->velocity().x, 3.0f);
}

namespace {
// Two cars hanging in the air (no gravity), so a contact record can be made by hand.
struct RamRig {
    vx::test::CarTestWorld t;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    CarDamageInflictor* inflictor = nullptr;
    CarHealth* health = nullptr;
    Counter damaged, killed;
    RamRig() {
        a = t.SpawnCar("brumix13", {0, 40, 0}, 0);
        b = t.SpawnCar("brumix13", {0, 40, 10}, 0);
        for (GameObject* go : {a, b}) go->GetComponent<Rigidbody>()->useGravity = false;
        inflictor = a->GetComponent<CarDamageInflictor>();
        health = b->GetComponent<CarHealth>();
        inflictor->OnEnemyDamaged.Add(Callback<>(&damaged, &Counter::Hit));
        inflictor->OnEnemyKilled.Add(Callback<>(&killed, &Counter::Hit));
        t.world.Step(1.0 / 60);  // the health initialisation comes back
    }
    // A's contact with B at A's speed `speed`, with contact normals `normals`.
    void Ram(float speed, std::vector<Vector3> normals, GameObject* other = nullptr) {
        a->GetComponent<Rigidbody>()->SetVelocity({0, 0, speed});
        Collision c;
        c.velocityBefore = {0, 0, speed};
        c.gameObject = other ? other : b;
        c.rigidbody = c.gameObject->GetComponent<Rigidbody>();
        for (const Vector3& n : normals) c.contacts.push_back({{0, 40, 5}, n});
        VexMessagingExtensions::BroadcastEvent(a, GameMessages::EventOnCarContactPlayerEnter, c);
        t.world.Step(1.0 / 60);
    }
};
const Vector3 kHeadOn{0, 0, -1};  // the other car's normal against this car's front
}  // namespace

TEST(CarDamage, HostilityAndSpeedRules) {
    const struct {
        const char* what;
        float speed;
        std::vector<Vector3> normals;
        float damage;
    } rows[] = {
        {"just below the required speed", 4.99f, {kHeadOn}, 0},
        {"at the required speed", 5, {kHeadOn}, 20},
        {"at top speed", 12, {kHeadOn}, 55},
        {"boosted", 15, {kHeadOn}, 70},
        {"a front corner, 50 degrees off", 12, {{-0.766f, 0, -0.643f}}, 55},
        {"a side contact", 12, {{1, 0, 0}}, 0},
        {"rammed from behind", 12, {{0, 0, 1}}, 0},
        {"several qualifying points, one hit", 12, {{0, 0, 1}, kHeadOn, kHeadOn}, 55},
    };
    for (const auto& row : rows) {
        RamRig r;
        r.Ram(row.speed, row.normals);
        EXPECT_NEAR(r.health->Value(), 150 - row.damage, 0.05f) << row.what;
        EXPECT_EQ(r.damaged.n, row.damage > 0 ? 1 : 0) << row.what;
    }
    RamRig r;
    r.inflictor->hostileDotProductRange = {0, 0};
    r.Ram(15, {kHeadOn});
    EXPECT_FLOAT_EQ(r.health->Value(), 150) << "range left at (0, 0)";
    GameObject* crate = r.t.world.CreateGameObject("NoHealth");
    crate->AddComponent<Rigidbody>()->useGravity = false;
    r.inflictor->hostileDotProductRange = {-0.5f, -1.01f};
    r.Ram(15, {kHeadOn}, crate);
    EXPECT_EQ(r.damaged.n, 0) << "an object without health";
}

TEST(CarDamage, AKillIsCreditedWhenTheDeathTakesEffectOncePerLife) {
    RamRig r;
    r.health->ReduceHealth(100);  // the owner's own damage: 50 left once it comes back
    r.t.world.Step(1.0 / 60);
    ASSERT_FLOAT_EQ(r.health->Value(), 50);
    std::vector<Vector3> hitAt;
    r.health->OnHitAt.Add(Callback<Vector3>(&hitAt, [&](const Vector3& p) { hitAt.push_back(p); }));
    Counter deaths;
    r.health->OnDeath.Add(Callback<>(&deaths, &Counter::Hit));

    // Predicted kill (55 >= 50): no damage notification, no hit point, no credit yet.
    r.a->GetComponent<Rigidbody>()->SetVelocity({0, 0, 12});
    Collision c;
    c.gameObject = r.b;
    c.velocityBefore = {0, 0, 12};
    c.contacts.push_back({{1, 2, 3}, kHeadOn});
    VexMessagingExtensions::BroadcastEvent(r.a, GameMessages::EventOnCarContactPlayerEnter, c);
    VexMessagingExtensions::BroadcastEvent(r.a, GameMessages::EventOnCarContactPlayerEnter, c);  // a second one
    EXPECT_EQ(r.damaged.n, 0);
    EXPECT_EQ(r.killed.n, 0);
    EXPECT_TRUE(hitAt.empty());
    r.t.world.Step(1.0 / 60);  // the damage comes back: death
    EXPECT_TRUE(r.health->isDead);
    EXPECT_FLOAT_EQ(r.health->Value(), 0);
    EXPECT_EQ(deaths.n, 1);
    EXPECT_EQ(r.killed.n, 1);  // once, although two hits predicted it
    // Nothing more after death.
    r.health->OnReduceHealthCall(10, {});
    r.health->OnAddHealthCall(10, {});
    EXPECT_EQ(deaths.n, 1);
    EXPECT_FLOAT_EQ(r.health->Value(), 0);
}

TEST(CarHealth, OwnerChangesApplyWhenTheyComeBackAndRequestsPredictAtOnce) {
    vx::test::CarTestWorld t;
    GameObject* car = t.SpawnCar("brumix13", {0, 40, 0}, 0);
    car->GetComponent<Rigidbody>()->useGravity = false;
    auto* h = car->GetComponent<CarHealth>();
    HealthLog log;
    log.Attach(h);
    EXPECT_FALSE(h->IsInitialized());  // the owner's initialisation is on its way back
    t.world.Step(1.0 / 60);
    EXPECT_EQ(log.init, (std::vector<std::pair<float, float>>{{150, 150}}));

    EXPECT_FALSE(h->ReduceHealth(40));
    EXPECT_EQ(log.reduced.back(), std::make_pair(110.0f, 150.0f));  // predicted at once
    EXPECT_FLOAT_EQ(h->Value(), 150);                               // stored value unchanged
    t.world.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(h->Value(), 110);
    h->AddHealth(1000);
    EXPECT_EQ(log.added.back(), std::make_pair(150.0f, 150.0f));  // never above the maximum
    t.world.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(h->Value(), 150);
    EXPECT_TRUE(h->ReduceHealth(150));  // equal to what is left: a kill
    t.world.Step(1.0 / 60);
    EXPECT_TRUE(h->isDead);
    EXPECT_FLOAT_EQ(h->Value(), 0);
}

TEST(CarHealth, ACopyOfAnotherPeersCarAsksTheOwnerAndReplaysTheOwnersCalls) {
    vx::test::CarTestWorld t;
    // Not in a room: a view with an id is then this peer's only if the room said so.
    GameObject* car = t.SpawnCar("brumix13", {0, 40, 0}, 0);
    car->GetComponent<Rigidbody>()->useGravity = false;
    t.world.Step(1.0 / 60);
    // The same car as another peer's copy: actor 2 owns view 2001.
    auto* view = car->GetComponent<vx::room::NetworkView>();
    view->AssignNetworkIdentity(2001, 2, 2, {}, car);
    ASSERT_FALSE(view->IsMine());
    auto* h = car->GetComponent<CarHealth>();
    HealthLog log;
    log.Attach(h);
    auto call = [&](const char* method, vx::room::Value arg, int sender) {
        view->DeliverRemoteCall({2001, method, {arg}, sender, 0});
    };

    // A request predicts at once; the stored value waits for the owner.
    EXPECT_FALSE(h->ReduceHealth(30));
    EXPECT_EQ(log.reduced.back(), std::make_pair(120.0f, 150.0f));
    t.world.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(h->Value(), 150);
    call("OnReduceHealth", 30.0f, 2);
    EXPECT_FLOAT_EQ(h->Value(), 120);

    // Bad remote input is dropped and the health stays: a wrong argument type, a negative or
    // non-finite amount, a lasting change from a peer that does not own the car.
    vx::test::LogCapture logs;
    call("OnReduceHealth", int32_t{30}, 2);
    call("OnReduceHealth", -50.0f, 2);
    call("OnAddHealth", std::numeric_limits<float>::quiet_NaN(), 2);
    call("OnReduceHealth", 30.0f, 3);
    EXPECT_FLOAT_EQ(h->Value(), 120);
    EXPECT_FALSE(logs.lines.empty());

    // A peer that joins later replays the buffered calls in order and reaches the same value.
    GameObject* late = t.SpawnCar("brumix13", {5, 40, 0}, 0);
    late->GetComponent<Rigidbody>()->useGravity = false;
    auto* lateView = late->GetComponent<vx::room::NetworkView>();
    lateView->AssignNetworkIdentity(2002, 2, 2, {}, late);
    for (auto [m, v] : std::vector<std::pair<const char*, float>>{
             {"OnInitHealth", 150}, {"OnReduceHealth", 30}, {"OnReduceHealth", 45}, {"OnAddHealth", 20}})
        lateView->DeliverRemoteCall({2002, m, {vx::room::Value(v)}, 2, 0});
    call("OnReduceHealth", 45.0f, 2);
    call("OnAddHealth", 20.0f, 2);
    EXPECT_FLOAT_EQ(late->GetComponent<CarHealth>()->Value(), h->Value());
    EXPECT_FLOAT_EQ(h->Value(), 95);
}

TEST(CarKnockback, PushesPickupsUpAndAwayAndCarsAlongItsForward) {
    vx::test::CarTestWorld t;
    GameObject* car = t.SpawnCar("brumix13", {0, 40, 0}, 90);  // facing +X
    auto* kb = car->GetComponent<CarKnockback>();
    GameObject* box = t.world.CreateGameObject("Pickup");
    box->transform().SetPosition({20, 40, 0});
    auto* rb = box->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->mass = 2;
    box->AddComponent<SphereCollider>();
    t.world.Step(1.0 / 60);
    Collision c;
    c.gameObject = box;
    c.rigidbody = rb;
    VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactInteractableEnter, c);
    const Vector3 v1 = rb->velocity();
    EXPECT_NEAR(v1.x, kb->interactableCollisionForce / 2, 1e-3f);
    EXPECT_NEAR(v1.y, kb->interactableCollisionForce / 2, 1e-3f);
    EXPECT_NEAR(v1.z, 0, 1e-3f);
    VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactPlayerEnter, c);
    const Vector3 v2 = rb->velocity() - v1;
    EXPECT_NEAR(v2.x, kb->carCollisionForce / 2, 1e-3f);
    EXPECT_NEAR(v2.y, 0, 1e-3f);
    // The end events push nothing; a contact without a body is skipped.
    VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactPlayerExit, c);
    c.rigidbody = nullptr;
    VexMessagingExtensions::BroadcastEvent(car, GameMessages::EventOnCarContactPlayerEnter, c);
    EXPECT_EQ(rb->velocity(), v1 + v2);
}
