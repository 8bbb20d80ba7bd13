#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSettings.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "support/LogCapture.h"
#include "support/PhysicsArena.h"
#include "support/Recorder.h"

using namespace vx::engine;
namespace AL = vx::test::ArenaLayers;

namespace {

GameObject* Box(World& w, const char* name, Vector3 pos, Vector3 size, int layer) {
    GameObject* go = w.CreateGameObject(name);
    go->layer = layer;
    go->transform().SetPosition(pos);
    static_cast<BoxCollider*>(go->AddComponent(BoxCollider::StaticType()))->size = size;
    return go;
}

// A 30 x 30 m floor with walls round it and a wall across the middle from the west wall to
// x = 8, leaving a gap on the east side.
struct Arena {
    World w;
    GameObject* divider = nullptr;
    Arena() {
        Box(w, "Floor", {0, -0.5f, 0}, {30, 1, 30}, AL::Ground);
        Box(w, "North", {0, 1, 15.5f}, {32, 2, 1}, AL::Wall);
        Box(w, "South", {0, 1, -15.5f}, {32, 2, 1}, AL::Wall);
        Box(w, "East", {15.5f, 1, 0}, {1, 2, 32}, AL::Wall);
        Box(w, "West", {-15.5f, 1, 0}, {1, 2, 32}, AL::Wall);
        divider = Box(w, "Divider", {-3.5f, 1, 0}, {23, 2, 1}, AL::Wall);
    }
    NavMesh& mesh() { return NavMesh::Of(w); }
};

float PathLength(const std::vector<Vector3>& c) {
    float d = 0;
    for (std::size_t i = 1; i < c.size(); ++i) d += glm::distance(c[i - 1], c[i]);
    return d;
}

bool InsideDivider(const Vector3& p, float margin) {
    return p.x < 8 + margin && p.x > -15 && std::abs(p.z) < 0.5f + margin;
}

}  // namespace

TEST(NavMesh, PathsGoRoundWallsAndKeepTheAgentRadiusFromThem) {
    Arena a;
    ASSERT_TRUE(a.mesh().Build()) << a.mesh().lastError();
    EXPECT_GT(a.mesh().polygonCount(), 0);
    std::vector<Vector3> corners;
    ASSERT_EQ(a.mesh().CalculatePath({-8, 0, -8}, {-8, 0, 8}, corners), NavMeshPathStatus::Complete);
    ASSERT_GE(corners.size(), 3u);
    EXPECT_GT(PathLength(corners), 30);  // round the end of the divider, not through it
    for (const Vector3& c : corners) {
        EXPECT_FALSE(InsideDivider(c, 0.5f)) << c.x << " " << c.z;
        EXPECT_NEAR(c.y, 0, 0.3f);
    }
    // Nowhere inside a wall, nor on top of one.
    EXPECT_FALSE(a.mesh().SamplePosition({0, 2, 0}, 0.2f));
    EXPECT_FALSE(a.mesh().SamplePosition({0, 0, 15.5f}, 0.5f));
    auto open = a.mesh().SamplePosition({0, 0, 5}, 0.5f);
    ASSERT_TRUE(open);
    EXPECT_NEAR(open->y, 0, 0.3f);
}

// The floor under a block taller than an agent is not walkable, whatever order the colliders
// come in; a block on an ignored layer does not count at all.
TEST(NavMesh, ObstaclesCarveTheFloorUnlessTheirLayerIsIgnored) {
    for (const bool ignore : {false, true}) {
        World w;
        Box(w, "Pillar", {0, 1.5f, 0}, {4, 3, 4}, AL::Interactable);
        Box(w, "Floor", {0, -0.5f, 0}, {20, 1, 20}, AL::Ground);
        NavMeshConfig cfg;
        cfg.walkableLayers = 1u << AL::Ground;
        if (ignore) cfg.ignoredLayers = 1u << AL::Interactable;
        NavMesh& mesh = NavMesh::Of(w);
        ASSERT_TRUE(mesh.Build(cfg));
        std::vector<Vector3> corners;
        ASSERT_EQ(mesh.CalculatePath({-6, 0, 0}, {6, 0, 0}, corners), NavMeshPathStatus::Complete);
        if (ignore) {
            EXPECT_EQ(corners.size(), 2u);
            EXPECT_TRUE(mesh.SamplePosition({0, 0, 0}, 0.3f));
        } else {
            EXPECT_GE(corners.size(), 3u);
            EXPECT_FALSE(mesh.SamplePosition({0, 0, 0}, 1.0f));
            EXPECT_FALSE(mesh.SamplePosition({0, 3, 0}, 1.0f));  // nor on its top: not a walkable layer
        }
    }
}

TEST(NavMesh, OnlyStaticSolidCollidersAndWalkableLayersCount) {
    World w;
    Box(w, "Floor", {0, -0.5f, 0}, {20, 1, 20}, AL::Ground);
    GameObject* crate = Box(w, "Crate", {0, 1, 0}, {4, 2, 4}, AL::Interactable);
    crate->AddComponent(Rigidbody::StaticType());  // moves: not part of the mesh
    GameObject* zone = Box(w, "Zone", {5, 1, 5}, {4, 2, 4}, AL::InteractableTrigger);
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    NavMesh& mesh = NavMesh::Of(w);
    ASSERT_TRUE(mesh.Build());
    EXPECT_TRUE(mesh.SamplePosition({0, 0, 0}, 0.3f));
    EXPECT_TRUE(mesh.SamplePosition({5, 0, 5}, 0.3f));
    NavMeshConfig onlyWalls;
    onlyWalls.walkableLayers = 1u << AL::Wall;
    vx::test::LogCapture log;
    EXPECT_FALSE(mesh.Build(onlyWalls));
    EXPECT_FALSE(mesh.IsBuilt());
    EXPECT_TRUE(log.Has("no walkable surface"));
}

TEST(NavMesh, BadInputIsRefusedWithAReason) {
    vx::test::LogCapture log;
    World w;
    NavMesh& mesh = NavMesh::Of(w);
    EXPECT_FALSE(mesh.Build());
    EXPECT_NE(mesh.lastError().find("no static geometry"), std::string::npos);
    EXPECT_FALSE(mesh.BuildFromTriangles({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7}));
    EXPECT_NE(mesh.lastError().find("out of range"), std::string::npos);
    NavMeshConfig bad;
    bad.cellSize = 0;
    EXPECT_FALSE(mesh.BuildFromTriangles({{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}}, {0, 2, 1}, bad));
    std::vector<Vector3> corners;
    EXPECT_EQ(mesh.CalculatePath({0, 0, 0}, {1, 0, 1}, corners), NavMeshPathStatus::Invalid);
    EXPECT_TRUE(corners.empty());
    // A mesh made of triangles works, and a destination far off it is refused by the agent.
    ASSERT_TRUE(mesh.BuildFromTriangles({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2}));
    auto* agent = static_cast<NavMeshAgent*>(w.CreateGameObject("agent")->AddComponent(NavMeshAgent::StaticType()));
    EXPECT_FALSE(agent->SetDestination({100, 0, 100}));
    EXPECT_FALSE(agent->hasPath());
    EXPECT_TRUE(agent->SetDestination({5, 0, 5}));
    EXPECT_TRUE(agent->hasPath());
}

TEST(NavMesh, MeshCollidersAreWalkableFromTheirUpperSide) {
    World w;
    GameObject* ground = w.CreateGameObject("Ground");
    ground->layer = AL::Ground;
    auto* mc = static_cast<MeshCollider*>(ground->AddComponent(MeshCollider::StaticType()));
    mc->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    mc->triangles = {0, 1, 2, 0, 2, 3};  // wound facing down
    Box(w, "Block", {0, 1, 0}, {2, 2, 12}, AL::Wall);
    NavMesh& mesh = NavMesh::Of(w);
    ASSERT_TRUE(mesh.Build()) << mesh.lastError();
    std::vector<Vector3> corners;
    ASSERT_EQ(mesh.CalculatePath({-5, 0, 0}, {5, 0, 0}, corners), NavMeshPathStatus::Complete);
    EXPECT_GE(corners.size(), 3u);
}

TEST(NavMeshAgent, WalksRoundTheWallToItsDestinationAndStops) {
    Arena a;
    GameObject* go = a.w.CreateGameObject("walker");
    go->transform().SetPosition({-8, 0, -8});
    auto* agent = static_cast<NavMeshAgent*>(go->AddComponent(NavMeshAgent::StaticType()));
    EXPECT_EQ(agent->speed, NavMeshAgentDefaults::kSpeed);
    agent->speed = 6;
    agent->stoppingDistance = 0.5f;
    agent->autoBraking = true;
    ASSERT_TRUE(agent->SetDestination({-8, 0, 8}));  // builds the mesh on demand
    EXPECT_TRUE(a.mesh().IsBuilt());
    bool crossed = false;
    float fastest = 0;
    const bool arrived = a.w.RunUntil(
        [&] {
            const Vector3 p = go->transform().position();
            crossed = crossed || InsideDivider(p, 0.2f);
            fastest = std::max(fastest, glm::length(agent->velocity()));
            return glm::distance(p, Vector3(-8, 0, 8)) < 0.7f && glm::length(agent->velocity()) < 0.05f;
        },
        30);
    EXPECT_TRUE(arrived) << go->transform().position().x << " " << go->transform().position().z;
    EXPECT_FALSE(crossed);
    EXPECT_LE(fastest, 6.001f);
    EXPECT_GT(fastest, 5);
}

namespace {
// A car-sized dynamic body on the floor, kept upright and on its plane as cars are.
Rigidbody* PhysicalAgent(World& w, Vector3 at, NavMeshAgent** agentOut) {
    GameObject* car = Box(w, "car", {at.x, 0.35f, at.z}, {1.2f, 0.6f, 2.0f}, AL::Player);
    auto* rb = static_cast<Rigidbody*>(car->AddComponent(Rigidbody::StaticType()));
    rb->mass = 100;
    rb->constraints = Rigidbody::FreezePositionY | Rigidbody::FreezeRotationX | Rigidbody::FreezeRotationZ;
    auto* agent = static_cast<NavMeshAgent*>(car->AddComponent(NavMeshAgent::StaticType()));
    agent->speed = 12;
    *agentOut = agent;
    return rb;
}
}  // namespace

// A physical agent drives its body: it reaches the far side round the wall, shoves a crate
// standing in its way, and takes a knock from outside before it gets back on its path.
TEST(NavMeshAgent, DrivesItsRigidbodyRamsAndIsKnockedBack) {
    Arena a;
    a.mesh().Build();
    NavMeshAgent* agent = nullptr;
    Rigidbody* rb = PhysicalAgent(a.w, {-8, 0, -8}, &agent);
    GameObject* crate = Box(a.w, "crate", {11.5f, 0.5f, 0}, {1, 1, 1}, AL::Interactable);
    auto* crateBody = static_cast<Rigidbody*>(crate->AddComponent(Rigidbody::StaticType()));
    crateBody->mass = 20;
    ASSERT_TRUE(agent->SetDestination({-8, 0, 8}));
    a.w.RunFrames(60);
    const Vector3 before = rb->velocity();
    EXPECT_GT(glm::length(before), 5);
    // A knock to the side: the body takes it, and the agent does not cancel it at once.
    rb->AddForce(Vector3(-before.z, 0, before.x) / glm::length(before) * 1000.0f, ForceMode::Impulse);
    a.w.RunFrames(1);
    const Vector3 knocked = rb->velocity();
    EXPECT_GT(glm::length(knocked - before), 4);
    bool crossed = false;
    const bool arrived = a.w.RunUntil(
        [&] {
            crossed = crossed || InsideDivider(rb->position(), 0.3f);
            return glm::distance(rb->position() * Vector3(1, 0, 1), Vector3(-8, 0, 8)) < 1.5f;
        },
        40);
    EXPECT_TRUE(arrived) << rb->position().x << " " << rb->position().z;
    EXPECT_FALSE(crossed);
    EXPECT_GT(glm::distance(crate->transform().position(), Vector3(11.5f, 0.5f, 0)), 1.0f);
}

// A body the mesh does not know of (it moves, so it is not part of the mesh) stands in the way
// and will not give: the agent is held, backs off, and comes on again, never through it.
TEST(NavMeshAgent, BacksOffWhenHeldInPlaceAndComesOnAgain) {
    Arena a;
    a.mesh().Build();
    NavMeshAgent* agent = nullptr;
    Rigidbody* rb = PhysicalAgent(a.w, {-8, 0, -8}, &agent);
    GameObject* block = Box(a.w, "block", {-8, 1, -3}, {6, 2, 1}, AL::Wall);
    static_cast<Rigidbody*>(block->AddComponent(Rigidbody::StaticType()))->isKinematic = true;
    ASSERT_TRUE(agent->SetDestination({-8, 0, -1}));
    bool through = false, wasBacking = false;
    int backOffs = 0;
    a.w.RunUntil(
        [&] {
            if (agent->isBackingOff() && !wasBacking) ++backOffs;
            wasBacking = agent->isBackingOff();
            through = through || rb->position().z > -3;
            return false;
        },
        6);
    EXPECT_GE(backOffs, 2);  // held, backed off, came on again and was held again
    EXPECT_FALSE(through);
}

TEST(NavMeshSettings, BuildsTheSceneMeshOnItsFirstFrameAndGoesWithTheScene) {
    Layers::LoadFromAssets();  // the game's layer names
    vx::test::TempAssets assets;
    assets.Write("scenes/Nav.json", R"({"name": "Nav", "objects": [
        {"name": "Floor", "layer": 8, "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
        {"name": "Door", "layer": 10, "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [20, 2, 1]}]},
        {"name": "Nav", "components": [{"type": "NavMeshSettings", "agentRadius": 0.8,
            "walkableLayers": ["Ground"], "ignoredLayers": ["Garage", "NoSuchLayer"]}]}]})");
    assets.Write("scenes/Empty.json", R"({"name": "Empty", "objects": []})");
    World w;
    vx::test::LogCapture log;
    ASSERT_TRUE(w.LoadSceneNow("Nav"));
    w.Step(1.0 / 60);
    NavMesh& mesh = NavMesh::Of(w);
    ASSERT_TRUE(mesh.IsBuilt());
    EXPECT_FLOAT_EQ(mesh.config().agentRadius, 0.8f);
    EXPECT_TRUE(log.Has("NoSuchLayer"));
    std::vector<Vector3> corners;
    EXPECT_EQ(mesh.CalculatePath({0, 0, -5}, {0, 0, 5}, corners), NavMeshPathStatus::Complete);
    EXPECT_EQ(corners.size(), 2u);  // straight through the ignored door
    w.LoadScene("Empty");
    w.Step(1.0 / 60);
    EXPECT_FALSE(mesh.IsBuilt());
}
