// Ray casts, bodies and meshes loaded from scene JSON, the world's own physics, layer names.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/physics/MeshCollider.h"
#include "support/Recorder.h"

using namespace vx::engine;
using namespace vx::test;

namespace {
// Runs physics through a live world: ray queries, bodies and meshes read from scene JSON, refusal
// of bad values, who creates and owns the PhysicsWorld, and layer names against the arena's
// numbers. Scene tests write JSON into a TempAssets directory, load it by scene name and then
// inspect the objects that came out. Tests on the fixture's world advance it with Steps, 0.02 s at
// a time, while those that need a fresh state or a controlled lifetime build a local World.
class QueryTest : public PhysicsFixture {};
}  // namespace

TEST_F(QueryTest, RaycastFindsTheClosestColliderOnTheMaskAndSkipsTriggers) {
    Ground();
    GameObject* zone = world.CreateGameObject("Zone");
    zone->transform().SetPosition({0, 2, 0});
    auto* trig = zone->AddComponent<BoxCollider>();
    trig->isTrigger = true;
    Rigidbody* ball = Ball({3, 0.5f, 0});

    RaycastHit hit;
    // The direction has length 2 yet the distance is expected in world units, so the cast must
    // normalise it; otherwise 5 could come back as 2.5. The ground's top is at y = -0.5 + 0.5 = 0,
    // and the trigger at y = 2 lies on the way.
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -2, 0}, &hit));
    EXPECT_EQ(hit.collider->GetName(), "Ground");
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_GT(hit.normal.y, 0.999f);
    EXPECT_EQ(hit.rigidbody, nullptr);

    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, &hit, 10, Physics::DefaultRaycastLayers, true));
    EXPECT_EQ(hit.collider, trig) << "triggers only when asked";
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, &hit, 4.9f)) << "out of reach";
    // The mask clears just the Ground bit. The zone is still skipped as a trigger and the ball
    // stands at x = 3, off the ray, so nothing is left to hit.
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, &hit, 10, ~(1u << ArenaLayers::Ground)));
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, 0, 0}, &hit)) << "no direction, no hit";

    // From x = -3 to the near side of the ball at 3 - 0.5 = 2.5 is 5.5.
    ASSERT_TRUE(Physics::Raycast({-3, 0.5f, 0}, {1, 0, 0}, &hit));
    EXPECT_EQ(hit.rigidbody, ball);
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    // No step runs between the move and the next cast, so the query itself has to pick up the new
    // pose: 6 - 0.5 + 3 = 8.5.
    ball->SetPosition({6, 0.5f, 0});
    ASSERT_TRUE(Physics::Raycast({-3, 0.5f, 0}, {1, 0, 0}, &hit));
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f) << "a body moved from code is found where it is now";
}

TEST_F(QueryTest, SceneJsonBuildsBodiesAndAStaticMeshThatTheyLandOn) {
    TempAssets assets;
    // Both triangles are wound so that their normals point to +Y: for 0, 2, 1 the edges (20, 0,
    // 20) and (20, 0, 0) have the cross product (0, 400, 0). The crate's contact normal is checked
    // against that direction below.
    assets.Write("scenes/Arena.json", R"({"name": "Arena", "objects": [
        {"name": "Floor", "layer": 8, "components": [{"type": "MeshCollider",
            "vertices": [[-10, 0, -10], [10, 0, -10], [10, 0, 10], [-10, 0, 10]],
            "triangles": [0, 2, 1, 0, 3, 2]}]},
        {"name": "Crate", "position": [0, 4, 0], "components": [
            {"type": "Rigidbody", "mass": 30, "constraints": 112},
            {"type": "BoxCollider", "size": [1, 2, 1], "center": [0, 1, 0]},
            {"type": "ContactLog"}]}]})");
    ASSERT_TRUE(world.LoadSceneNow("Arena"));
    ASSERT_NE(world.GetSystem<PhysicsWorld>(), nullptr) << "made by the first collider";
    auto* crate = world.Find("Crate")->GetComponent<Rigidbody>();
    EXPECT_EQ(crate->mass, 30);
    EXPECT_EQ(crate->constraints, Rigidbody::FreezeRotation);
    Steps(120);
    EXPECT_NEAR(crate->position().y, 0.0f, 0.03f) << "the box's bottom (center 1, half height 1) on the floor";
    // ASSERT rather than EXPECT, because the lines after it index entries[0].
    ASSERT_EQ(Log(crate).Kinds(), std::vector<std::string>{"CollisionEnter"});
    EXPECT_EQ(Log(crate).entries[0].other, "Floor");
    EXPECT_GT(Log(crate).entries[0].normal.y, 0.99f);
}

TEST_F(QueryTest, BadValuesAreRefusedOnLoadAndABadMeshIsLeftOutWithAnError) {
    struct Case {
        const char* component;
        const char* field;
    } cases[] = {
        {R"({"type": "Rigidbody", "mass": -1})", "mass"},
        {R"({"type": "Rigidbody", "constraints": 500})", "constraints"},
        {R"({"type": "SphereCollider", "radius": "big"})", "radius"},
        {R"({"type": "CapsuleCollider", "direction": 3})", "direction"},
        {R"({"type": "MeshCollider", "triangles": [0, 1, 1.5]})", "triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        TempAssets assets;
        assets.Write("scenes/Bad.json",
                     std::string(R"({"name": "Bad", "objects": [{"name": "Thing", "components": [)") + c.component + "]}]}");
        World w;
        std::vector<std::string> errors;
        // The listener writes into a local vector by reference, so it must be removed before that
        // vector goes out of scope. Removal also comes before the first ASSERT, whose early return
        // would otherwise leave it registered.
        const int id = LogSetup::AddListener([&](LogLevel, std::string_view s) { errors.emplace_back(s); });
        EXPECT_FALSE(w.LoadSceneNow("Bad"));
        LogSetup::RemoveListener(id);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(c.field), std::string::npos) << errors.back();
        // A refused component fails the whole load: the object that held it must not stay behind
        // half built.
        EXPECT_EQ(w.Find("Thing"), nullptr);
    }

    std::vector<std::string> errors;
    const int id = LogSetup::AddListener([&](LogLevel, std::string_view s) { errors.emplace_back(s); });
    GameObject* go = world.CreateGameObject("Broken");
    auto* mesh = go->AddComponent<MeshCollider>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Three vertices allow indices 0 to 2, so 7 is out of range. The ball starts above the area
    // they span (0.2 + 0.2 is less than 1), in the path of a collider built from them.
    mesh->triangles = {0, 1, 7};
    Rigidbody* ball = Ball({0.2f, 1, 0.2f});
    Steps(50);
    LogSetup::RemoveListener(id);
    // Counts messages that name the object. A build retried on each of the 50 steps would log
    // again and again.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.find("Broken") != std::string::npos; }),
              1)
        << "one error, not one per step";
    EXPECT_LT(ball->position().y, 0.0f) << "nothing was built to stop it";
}

TEST_F(QueryTest, TheWorldOwnsThePhysicsItMadeAndAnExplicitOneTakesInWhatIsEnabled) {
    {
        World w;
        EXPECT_EQ(w.GetSystem<PhysicsWorld>(), nullptr);
        GameObject* go = w.CreateGameObject("Ball");
        go->AddComponent<SphereCollider>();
        go->AddComponent<Rigidbody>();
        ASSERT_NE(w.GetSystem<PhysicsWorld>(), nullptr);
        w.RunFrames(3, kStep);
    }  // the world deletes it after its objects (the ASan build checks)

    World w;
    GameObject* ground = w.CreateGameObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    // Built without callbacks, so no physics exists yet; the explicit one takes it in.
    auto* box = static_cast<BoxCollider*>(ground->AddComponentUninitialized(BoxCollider::StaticType()));
    box->size = {10, 1, 10};
    w.ActivateComponent(box);
    {
        std::unique_ptr<PhysicsWorld> own;
        // Makes a PhysicsWorld if activating the box has not, and the next line must then find it
        // through the world, so constructing one registers it. Being declared in this block, it is
        // destroyed before the world it refers to.
        if (!w.GetSystem<PhysicsWorld>()) own = std::make_unique<PhysicsWorld>(w);
        PhysicsWorld& physics = *w.GetSystem<PhysicsWorld>();
        physics.SetGravity({0, -20, 0});
        EXPECT_EQ(Physics::gravity(), Vector3(0, -20, 0));
        GameObject* ballGo = w.CreateGameObject("Ball");
        ballGo->transform().SetPosition({0, 2, 0});
        auto* ball = ballGo->AddComponent<Rigidbody>();
        ballGo->AddComponent<SphereCollider>();
        w.RunFrames(60, kStep);
        EXPECT_NEAR(ball->position().y, 0.5f, 0.03f);
        EXPECT_EQ(physics.touchingPairCount(), 1);
        // The ground has a collider but no Rigidbody and still counts as a body, which together
        // with the touching pair shows that the box enabled earlier was taken in.
        EXPECT_EQ(physics.bodyCount(), 2);
    }
}

TEST_F(QueryTest, LayerNamesOfTheGameMatchTheArenaNumbers) {
    const std::string before = Resources::AssetsDir();
    // The assets directory is global, so the old one is put back at the end. The checks between
    // are EXPECTs, so a mismatch still reaches that line.
    Resources::SetAssetsDir(VX_ASSETS_DIR);
    Layers::LoadFromAssets();
    EXPECT_EQ(Layers::NameToLayer("Ground"), ArenaLayers::Ground);
    EXPECT_EQ(Layers::NameToLayer("Wall"), ArenaLayers::Wall);
    EXPECT_EQ(Layers::NameToLayer("Garage"), ArenaLayers::Garage);
    EXPECT_EQ(Layers::NameToLayer("Player"), ArenaLayers::Player);
    EXPECT_EQ(Layers::NameToLayer("Interactable"), ArenaLayers::Interactable);
    EXPECT_EQ(Layers::NameToLayer("InteractableTrigger"), ArenaLayers::InteractableTrigger);
    EXPECT_EQ(Layers::NameToLayer("Default"), 0);
    Resources::SetAssetsDir(before);
}
