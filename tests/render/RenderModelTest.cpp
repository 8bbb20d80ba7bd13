// The window's pure parts, no display needed: the view's aspect fit, the primitive meshes,
// the render model components as scene data.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Inspector.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "render/Meshes.h"
#include "render/Window.h"
#include "support/Recorder.h"

using namespace vx::engine;
using namespace vx::render;

TEST(RenderView, FitsSixteenByNineCentredInAnyDrawable) {
    struct Case {
        int w, h;
        Viewport want;
    } cases[] = {
        {1280, 720, {0, 0, 1280, 720}},
        {2560, 1440, {0, 0, 2560, 1440}},   // high-DPI: twice the pixels, same layout
        {1280, 1024, {0, 152, 1280, 720}},  // taller: bars above and below
        {2000, 720, {360, 0, 1280, 720}},   // wider: bars left and right
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Viewport v = Window::FitAspect(c.w, c.h);
        EXPECT_EQ(v.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(v.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(v.width, c.want.width) << c.w << "x" << c.h;
        EXPECT_EQ(v.height, c.want.height) << c.w << "x" << c.h;
    }
}

TEST(RenderMeshes, UnitShapesAreClosedTrianglesFacingOutward) {
    struct Case {
        const char* name;
        std::vector<MeshVertex> v;
        float extent;  // largest |coordinate|
    } cases[] = {{"box", MakeBox(), 0.5f},
                 {"sphere", MakeSphere(), 0.5f},
                 {"cylinder", MakeCylinder(), 0.5f},
                 {"capsule", MakeCapsule(), 0.5f},
                 {"plane", MakePlane(), 0.5f}};
    for (const Case& c : cases) {
        ASSERT_FALSE(c.v.empty()) << c.name;
        EXPECT_EQ(c.v.size() % 3, 0u) << c.name;
        float maxCoord = 0;
        for (std::size_t i = 0; i + 2 < c.v.size(); i += 3) {
            const Vector3 a = c.v[i].position, b = c.v[i + 1].position, d = c.v[i + 2].position;
            for (const MeshVertex& m : {c.v[i], c.v[i + 1], c.v[i + 2]}) {
                EXPECT_NEAR(glm::length(m.normal), 1.0f, 1e-3f) << c.name;
                maxCoord = std::max({maxCoord, std::abs(m.position.x), std::abs(m.position.y), std::abs(m.position.z)});
            }
            const Vector3 n = glm::cross(b - a, d - a);
            if (glm::length(n) < 1e-7f) continue;  // a degenerate triangle at a pole
            // Counter-clockwise from outside: the face normal agrees with the vertex normals
            // and (for the solids, all centred on the origin) points away from the centre.
            EXPECT_GT(glm::dot(n, c.v[i].normal + c.v[i + 1].normal + c.v[i + 2].normal), 0) << c.name << " triangle " << i / 3;
            if (std::string(c.name) != "plane") {
                EXPECT_GT(glm::dot(n, a + b + d), 0) << c.name << " triangle " << i / 3;
            }
        }
        EXPECT_NEAR(maxCoord, c.extent, 1e-4f) << c.name;
    }
}

TEST(RenderModels, LoadFromSceneJsonAndShowInTheSnapshot) {
    vx::test::TempAssets assets;
    assets.Write("scenes/Looks.json", R"({"name": "Looks", "objects": [
        {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": [0.1, 0.2, 0.3, 1]}]},
        {"name": "Sun", "components": [{"type": "Light", "intensity": 0.8, "shadows": false}]},
        {"name": "Crate", "components": [{"type": "MeshRenderer", "mesh": "cylinder", "size": [2, 0.5, 2],
                                           "offset": [0, 0.25, 0], "rotation": [0, 0, 90], "color": [1, 0, 0, 1]}]},
        {"name": "Odd", "components": [{"type": "MeshRenderer", "mesh": "teapot"}]}]})");
    assets.Write("scenes/Bad.json", R"({"name": "Bad", "objects": [
        {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 500}]}]})");
    World world;
    ASSERT_TRUE(world.LoadSceneNow("Looks"));
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->gameObject().GetName(), "Cam");
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50);
    ASSERT_NE(Light::main(), nullptr);
    EXPECT_FALSE(Light::main()->shadows);
    auto* crate = world.Find("Crate")->GetComponent<MeshRenderer>();
    EXPECT_EQ(crate->shape(), MeshRenderer::Shape::Cylinder);
    // Offset, then rotation (90 degrees about Z turns the cylinder's axis onto -X), then size.
    const Vector3 top = Vector3(crate->LocalMatrix() * glm::vec4(0, 0.5f, 0, 1));
    EXPECT_NEAR(top.x, -0.25f, 1e-5f);
    EXPECT_NEAR(top.y, 0.25f, 1e-5f);
    EXPECT_EQ(world.Find("Odd")->GetComponent<MeshRenderer>()->shape(), MeshRenderer::Shape::Unknown);
    const auto snapshot = Inspector::Snapshot(world).dump();
    EXPECT_NE(snapshot.find("\"mesh\":\"cylinder\""), std::string::npos);
    EXPECT_NE(snapshot.find("fieldOfView"), std::string::npos);

    // A bad value names itself instead of loading half a look.
    World other;
    EXPECT_FALSE(other.LoadSceneNow("Bad"));
}

TEST(RenderModels, WorldMatrixComposesParentsPositionRotationAndScale) {
    World world;
    GameObject* parent = world.CreateGameObject("Car");
    GameObject* wheel = world.CreateGameObject("Wheel");
    wheel->transform().SetParent(&parent->transform(), false);
    parent->transform().localPosition = {10, 0, 0};
    parent->transform().SetLocalEulerAngles({0, 90, 0});
    parent->transform().localScale = {2, 2, 2};
    wheel->transform().localPosition = {0, 0, 1};
    const Vector3 at = Vector3(WorldMatrix(wheel->transform())[3]);
    const Vector3 want = wheel->transform().position();
    EXPECT_NEAR(at.x, want.x, 1e-4f);
    EXPECT_NEAR(at.y, want.y, 1e-4f);
    EXPECT_NEAR(at.z, want.z, 1e-4f);
    EXPECT_NEAR(at.x, 12, 1e-4f);  // +Z of a car turned 90 degrees right is +X
}
