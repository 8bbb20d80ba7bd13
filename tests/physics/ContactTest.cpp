// Contact and trigger reporting: one Enter per begin, one Exit per end, on both sides, with
// normals pointing at the receiver, whatever ends the pair.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace vx::engine;
using namespace vx::test;

namespace {
// Builds small scenes, steps them and compares the ContactLog on one or both sides of a pair with
// the callbacks expected. The logs are never cleared, so counts are totals for a whole scene and
// catch a stray extra Enter or Exit as well as a missing one. After a change such as a destroy, a
// layer switch or an ignore, the tests step again before they read the logs. Tests with a table of
// cases build a World of their own for each row, so that no contact or physics setting carries
// over.
class ContactTest : public PhysicsFixture {};
}  // namespace

TEST_F(ContactTest, FallingBodyEntersOnceRestsQuietlyAndExitsOnceWhenLifted) {
    GameObject* ground = Ground();
    Rigidbody* ball = Ball({0, 3, 0});
    ASSERT_TRUE(RunUntil([&] { return Log(ball).Count("CollisionEnter") > 0; }, 3));

    // hit, like seen below, refers into the log's vector, which may move when another entry is
    // added; both are used only before the next steps.
    const auto& hit = Log(ball).entries.at(0);
    EXPECT_EQ(hit.other, "Ground");
    EXPECT_FALSE(hit.hasBody);
    EXPECT_GT(hit.normal.y, 0.99f) << "normal points from the ground up to the ball";
    EXPECT_GE(hit.contacts, 1);
    // Fell 2.5 m: the impact speed is about sqrt(2 g h) = 7 m/s, closing along the normal.
    EXPECT_NEAR(glm::length(hit.relativeVelocity), 7.0f, 0.5f);
    // The relative velocity is the other side's minus the receiver's: here 0 - (-7) = +7 along an
    // upward normal. For the ground both vectors flip, so closing is positive on either side.
    EXPECT_GT(glm::dot(hit.relativeVelocity, hit.normal), 6.0f);
    const auto& seen = Log(ground).entries.at(0);
    EXPECT_EQ(seen.what, "CollisionEnter");
    EXPECT_EQ(seen.other, "Ball");
    EXPECT_TRUE(seen.hasBody);
    EXPECT_LT(seen.normal.y, -0.99f) << "the ground's record points from the ball down to it";
    EXPECT_NEAR(glm::dot(seen.relativeVelocity, seen.normal), glm::dot(hit.relativeVelocity, hit.normal), 1e-3f);

    Steps(150);  // three seconds at rest
    EXPECT_NEAR(ball->position().y, 0.5f, 0.03f);
    EXPECT_EQ(Log(ball).Kinds(), std::vector<std::string>{"CollisionEnter"});
    EXPECT_EQ(Log(ground).Kinds(), std::vector<std::string>{"CollisionEnter"});

    // Without gravity and speed the ball stays where it is put; otherwise it would be falling back
    // during the wait for the Exit.
    ball->useGravity = false;
    ball->SetVelocity({0, 0, 0});
    ball->SetPosition({0, 3, 0});
    Steps(5);
    EXPECT_EQ(Log(ball).Kinds(), (std::vector<std::string>{"CollisionEnter", "CollisionExit"}));
    EXPECT_EQ(Log(ground).Kinds(), (std::vector<std::string>{"CollisionEnter", "CollisionExit"}));
    // An Exit has no contact points, so the normal and the receiving collider in its log entry
    // stay at their defaults.
    EXPECT_EQ(Log(ball).entries.back().contacts, 0);

    ball->useGravity = true;
    ASSERT_TRUE(RunUntil([&] { return Log(ball).Count("CollisionEnter") == 2; }, 3)) << "lands again";
}

TEST_F(ContactTest, TriggerPassedThroughGivesEnterThenExitOnBothSides) {
    GameObject* gate = world.CreateGameObject("Gate");
    gate->layer = ArenaLayers::InteractableTrigger;
    auto* box = gate->AddComponent<BoxCollider>();
    box->size = {2, 2, 2};
    box->isTrigger = true;
    gate->AddComponent<ContactLog>();
    Rigidbody* ball = Ball({-5, 0, 0});
    ball->useGravity = false;
    ball->SetVelocity({10, 0, 0});

    // The ball touches the gate from x = -1.5 to 1.5 (half width 1 plus radius 0.5) and ends near
    // 3, so both the Enter and the Exit fall within the run.
    Steps(40);  // 8 m of travel: through the 2 m gate and out
    EXPECT_GT(ball->position().x, 2.0f);
    EXPECT_NEAR(ball->velocity().x, 10.0f, 1e-3f) << "a trigger does not push";
    EXPECT_EQ(Log(ball).Kinds(), (std::vector<std::string>{"TriggerEnter", "TriggerExit"}));
    EXPECT_EQ(Log(ball).entries[0].other, "Gate");
    EXPECT_EQ(Log(gate).Kinds(), (std::vector<std::string>{"TriggerEnter", "TriggerExit"}));
    EXPECT_EQ(Log(gate).entries[0].other, "Ball");
}

TEST_F(ContactTest, StaticTriggersAndStaticCollidersDoNotMeet) {
    GameObject* ground = Ground();
    GameObject* zone = world.CreateGameObject("Zone");
    auto* box = zone->AddComponent<BoxCollider>();
    box->size = {4, 4, 4};
    box->isTrigger = true;
    zone->AddComponent<ContactLog>();
    // The zone reaches from -2 to 2 in height and overlaps the ground, so the silence comes from
    // neither side having a body, not from distance.
    Steps(10);
    EXPECT_TRUE(Log(ground).entries.empty());
    EXPECT_TRUE(Log(zone).entries.empty());
}

TEST_F(ContactTest, IgnoredPairPassesThroughAndCollidesAgainOnceTheIgnoreIsLifted) {
    GameObject* wall = world.CreateGameObject("Wall");
    wall->layer = ArenaLayers::Wall;
    auto* wallBox = wall->AddComponent<BoxCollider>();
    wallBox->size = {1, 4, 4};
    wall->AddComponent<ContactLog>();
    Rigidbody* ball = Ball({-4, 0, 0});
    ball->useGravity = false;
    auto* ballCol = ball->GetComponent<SphereCollider>();

    Physics::IgnoreCollision(*ballCol, *wallBox);
    EXPECT_TRUE(Physics::GetIgnoreCollision(*wallBox, *ballCol));
    ball->SetVelocity({8, 0, 0});
    // 60 steps at 8 m/s are 9.6 m, enough to get from -4 to beyond the wall if nothing stops the
    // ball.
    Steps(60);
    EXPECT_GT(ball->position().x, 3.0f) << "went through the wall";
    EXPECT_TRUE(Log(ball).entries.empty());
    EXPECT_TRUE(Log(wall).entries.empty());

    Physics::IgnoreCollision(*ballCol, *wallBox, false);
    ball->SetPosition({-4, 0, 0});
    ball->SetVelocity({8, 0, 0});
    Steps(60);
    // The wall's face is at -0.5, so a ball of radius 0.5 stops at about -1; the 0.1 leaves room
    // for a slight overlap.
    EXPECT_LT(ball->position().x, -0.9f) << "stopped by the wall";
    EXPECT_EQ(Log(ball).Count("CollisionEnter"), 1);
    EXPECT_EQ(Log(wall).Count("CollisionEnter"), 1);

    // Ignoring a pair that touches ends it at the next step.
    ball->SetVelocity({1, 0, 0});
    Steps(2);
    Physics::IgnoreCollision(*ballCol, *wallBox);
    Steps(2);
    EXPECT_EQ(Log(ball).Count("CollisionExit"), 1);
    EXPECT_EQ(Log(wall).Count("CollisionExit"), 1);
}

TEST_F(ContactTest, LayerMatrixSwitchesPairsOffAndOnAtRunTime) {
    // Rows one and two name the pair that touches, in both orders. The other two share a layer
    // with it but are different pairs, so the ball must still be held.
    struct Case {
        int a, b;
        bool fallsThrough;
    } cases[] = {
        {ArenaLayers::Ground, ArenaLayers::Player, true},
        {ArenaLayers::Player, ArenaLayers::Ground, true},  // symmetric
        {ArenaLayers::Ground, ArenaLayers::Interactable, false},
        {ArenaLayers::Player, ArenaLayers::Player, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " x " + std::to_string(c.b));
        // The rows never undo their ignore, and the last two would fail if the first one's lasted:
        // the layer matrix has to start anew with each World. The Physics calls name no world, so
        // they must reach w inside the loop and the fixture's world after it.
        World w;
        GameObject* ground = w.CreateGameObject("Ground");
        ground->layer = ArenaLayers::Ground;
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {20, 1, 20};
        GameObject* ballGo = w.CreateGameObject("Ball");
        ballGo->layer = ArenaLayers::Player;
        ballGo->transform().SetPosition({0, 1, 0});
        auto* ball = ballGo->AddComponent<Rigidbody>();
        ballGo->AddComponent<SphereCollider>();
        Physics::IgnoreLayerCollision(c.a, c.b);
        EXPECT_TRUE(Physics::GetIgnoreLayerCollision(c.b, c.a));
        w.RunFrames(60, kStep);
        // After 1.2 s of free fall a ball is about 7 m down, while a held one rests at 0.5, so -1
        // tells them apart.
        EXPECT_EQ(ball->position().y < -1, c.fallsThrough);
    }

    // Switched off under a resting body: it leaves with one Exit and falls; on again, it lands
    // on the next ground.
    GameObject* ground = Ground();
    Rigidbody* ball = Ball({0, 1, 0});
    Steps(50);
    ASSERT_EQ(Log(ball).Count("CollisionEnter"), 1);
    Physics::IgnoreLayerCollision(ArenaLayers::Ground, ArenaLayers::Player);
    Steps(2);
    EXPECT_EQ(Log(ball).Count("CollisionExit"), 1);
    EXPECT_EQ(Log(ground).Count("CollisionExit"), 1);
    Physics::IgnoreLayerCollision(ArenaLayers::Ground, ArenaLayers::Player, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(ArenaLayers::Player, ArenaLayers::Ground));
}

// However a collider leaves a touching pair, the side that stays hears one Exit, and nothing
// dangles: the ASan build runs these too.
TEST_F(ContactTest, LeavingMidContactGivesTheSurvivorOneExit) {
    // back stays empty when comesBack is false, and calling an empty std::function throws, so the
    // flag must be checked first. leave may free the body it is given.
    struct Case {
        const char* how;
        std::function<void(World&, Rigidbody*)> leave;
        bool comesBack;
        std::function<void(Rigidbody*)> back;
    } cases[] = {
        {"destroy the object", [](World& w, Rigidbody* b) { w.Destroy(&b->gameObject()); }, false, {}},
        {"destroy it immediately", [](World& w, Rigidbody* b) { w.DestroyImmediate(&b->gameObject()); }, false, {}},
        {"destroy the collider", [](World& w, Rigidbody* b) { w.Destroy(b->GetComponent<SphereCollider>()); }, false, {}},
        {"deactivate the object", [](World&, Rigidbody* b) { b->gameObject().SetActive(false); }, true,
         [](Rigidbody* b) { b->gameObject().SetActive(true); }},
        {"disable the collider", [](World&, Rigidbody* b) { b->GetComponent<SphereCollider>()->SetEnabled(false); }, true,
         [](Rigidbody* b) { b->GetComponent<SphereCollider>()->SetEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        World w;
        GameObject* ground = w.CreateGameObject("Ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {20, 1, 20};
        auto* groundLog = ground->AddComponent<ContactLog>();
        GameObject* ballGo = w.CreateGameObject("Ball");
        ballGo->transform().SetPosition({0, 0.6f, 0});
        auto* ball = ballGo->AddComponent<Rigidbody>();
        ballGo->AddComponent<SphereCollider>();
        w.RunFrames(30, kStep);
        ASSERT_EQ(groundLog->Kinds(), std::vector<std::string>{"CollisionEnter"});

        // From here on ball may dangle; it is used again only in the rows that merely switch
        // something off.
        c.leave(w, ball);
        w.RunFrames(5, kStep);
        ASSERT_EQ(groundLog->Kinds(), (std::vector<std::string>{"CollisionEnter", "CollisionExit"}));
        // ContactLog reads the name inside the callback, so even with DestroyImmediate the Exit
        // has to go out while the object can still be read.
        EXPECT_EQ(groundLog->entries[1].other, "Ball") << "the leaving side is intact during the call";
        if (c.comesBack) {
            c.back(ball);
            w.RunFrames(5, kStep);
            EXPECT_EQ(groundLog->Count("CollisionEnter"), 2);
            EXPECT_EQ(groundLog->Count("CollisionExit"), 1);
        }
    }
}

TEST_F(ContactTest, GroundDestroyedUnderARestingBodyLetsItFallWithOneExit) {
    GameObject* ground = Ground();
    Rigidbody* ball = Ball({0, 0.6f, 0});
    Steps(30);
    world.Destroy(ground);
    Steps(30);
    // The ground's log goes with the ground, so only the ball's can be read.
    EXPECT_EQ(Log(ball).Kinds(), (std::vector<std::string>{"CollisionEnter", "CollisionExit"}));
    EXPECT_LT(ball->position().y, 0.0f);
}

// A pickup that turns into a trigger while a car still touches it: the collision ends and a
// trigger contact begins, each reported once.
TEST_F(ContactTest, SwitchingATouchingColliderToTriggerEndsTheCollisionAndEntersTheTrigger) {
    GameObject* ground = Ground();
    Rigidbody* ball = Ball({0, 0.6f, 0});
    Steps(30);
    ground->GetComponent<BoxCollider>()->isTrigger = true;
    // In 0.06 s the ball sinks only about 2 cm, so it is still inside the trigger and no
    // TriggerExit is due yet.
    Steps(3);
    // The order is part of the check: the new trigger contact is reported before the end of the
    // old collision.
    EXPECT_EQ(Log(ball).Kinds(), (std::vector<std::string>{"CollisionEnter", "TriggerEnter", "CollisionExit"}));
    EXPECT_EQ(Log(ground).Kinds(), (std::vector<std::string>{"CollisionEnter", "TriggerEnter", "CollisionExit"}));
}

// Several colliders of one body: each contact names the collider that touched, and the body's
// object hears its child colliders' contacts.
TEST_F(ContactTest, CompoundBodyReportsPerColliderAndFiltersPerCollider) {
    for (bool ignoreBumper : {false, true}) {
        SCOPED_TRACE(ignoreBumper ? "bumper layer ignored" : "all collide");
        World w;
        GameObject* ground = w.CreateGameObject("Ground");
        ground->layer = ArenaLayers::Ground;
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {20, 1, 20};
        auto* groundLog = ground->AddComponent<ContactLog>();
        GameObject* car = w.CreateGameObject("Car");
        car->layer = ArenaLayers::Player;
        car->transform().SetPosition({0, 2, 0});
        auto* rb = car->AddComponent<Rigidbody>();
        // Keeps the car level on its small bumper; tipped over, the body box would touch the
        // ground as well.
        rb->constraints = Rigidbody::FreezeRotation;
        car->AddComponent<BoxCollider>()->size = {1, 0.5f, 2};
        auto* carLog = car->AddComponent<ContactLog>();
        GameObject* bumper = w.CreateGameObject("Bumper");
        bumper->layer = ArenaLayers::Interactable;
        bumper->transform().SetParent(&car->transform(), false);
        bumper->transform().localPosition = {0, -0.5f, 0};
        bumper->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        // The filter goes by the collider's own layer, not the body's: the car's box is on Player
        // and still collides, while the bumper sinks in until its bottom is at -0.5.
        if (ignoreBumper) Physics::IgnoreLayerCollision(ArenaLayers::Ground, ArenaLayers::Interactable);

        w.RunFrames(100, kStep);
        // Resting on the bumper (bottom 0.75 below the origin) or on the body box (0.25 below).
        EXPECT_NEAR(rb->position().y, ignoreBumper ? 0.25f : 0.75f, 0.03f);
        ASSERT_EQ(groundLog->Kinds(), std::vector<std::string>{"CollisionEnter"});
        EXPECT_EQ(groundLog->entries[0].other, "Car") << "the other object is the one with the body";
        EXPECT_EQ(groundLog->entries[0].otherCollider, ignoreBumper ? "Car" : "Bumper");
        ASSERT_EQ(carLog->Kinds(), std::vector<std::string>{"CollisionEnter"});
        EXPECT_EQ(carLog->entries[0].thisCollider, ignoreBumper ? "Car" : "Bumper");
    }
}

namespace {
// On its first contact, destroys another object at once and flips a body's kinematic flag:
// what game callbacks do (pickups vanish, cars get frozen) while records are still going out.
class Meddler : public Component {
    VX_TYPE(Meddler, Component)
public:
    Ref<GameObject> victim;
    Ref<Rigidbody> flip;
    void OnCollisionEnter(const Collision&) override {
        if (GameObject* v = victim.Get()) World::Current().DestroyImmediate(v);
        if (Rigidbody* rb = flip.Get()) {
            rb->isKinematic = !rb->isKinematic;
            (void)rb->velocity();  // forces a rebuild in the middle of the delivery
        }
        // Makes it act once. Otherwise a later Enter would toggle the flag back and First would be
        // dynamic again.
        victim.Reset();
        flip.Reset();
    }
};
VX_REGISTER(Meddler)
}  // namespace

TEST_F(ContactTest, CallbacksThatDestroyOrRebuildMidDeliveryLeaveNoStrayOrDanglingRecords) {
    GameObject* ground = Ground();
    // Both balls start 2 cm above their resting height, so their Enters fall in the same step and
    // Second's is still waiting when First's is delivered. Apart in time, nothing would be
    // destroyed in mid-delivery.
    Rigidbody* first = Ball({-2, 0.52f, 0}, "First");
    Rigidbody* second = Ball({2, 0.52f, 0}, "Second");
    auto* meddler = ground->AddComponent<Meddler>();
    meddler->victim.Reset(&second->gameObject());
    meddler->flip.Reset(first);
    Steps(20);
    // First turned kinematic, and a kinematic body does not meet a static one: its pair ends.
    // Second's pair, whose Enter never went out, ends without an Exit.
    ASSERT_EQ(Log(ground).Kinds(), (std::vector<std::string>{"CollisionEnter", "CollisionExit"}));
    // No entry names Second, neither an Enter nor an Exit without one.
    EXPECT_EQ(Log(ground).entries[0].other, "First");
    EXPECT_EQ(Log(ground).entries[1].other, "First");
    EXPECT_EQ(Log(first).Kinds(), (std::vector<std::string>{"CollisionEnter", "CollisionExit"}));
    // second points at a destroyed object by now, so the world is asked by name.
    EXPECT_EQ(world.Find("Second"), nullptr);
}
