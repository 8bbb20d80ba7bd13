// The window on a private virtual display: what it draws lands where the models say, the
// mouse and touches reach the game's input path, and the game binary opens it, photographs
// it and falls back to headless as promised.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/MouseFinger.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/World.h"
#include "render/Screenshot.h"
#include "render/WindowSystem.h"
#include "render/XvfbDisplay.h"
#include "support/Process.h"
#include "support/Recorder.h"

using namespace vx::engine;
using namespace vx::render;
namespace fs = std::filesystem;

namespace {
struct Pixel {
    int r, g, b;
};
Pixel At(const std::vector<unsigned char>& rgb, int width, int x, int yFromTop) {
    const std::size_t i = (static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

std::unique_ptr<WindowSystem> OpenWindow() {
    WindowOptions o;
    o.vsync = false;
    std::string error;
    auto w = WindowSystem::Open(o, &error);
    EXPECT_TRUE(w) << error;
    return w;
}
}  // namespace

TEST(Window, DrawsMeshesFloatingDisplaysAndScreenWidgetsWhereTheModelsSay) {
    VX_REQUIRE_XVFB();
    World world;
    auto window = OpenWindow();
    ASSERT_TRUE(window);
    window->Attach(world);

    GameObject* cam = world.CreateGameObject("Cam");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->backgroundColor = {0, 0, 1, 1};
    cam->transform().localPosition = {0, 0, -10};
    auto* box = world.CreateGameObject("Box")->AddComponent<MeshRenderer>();
    box->color = {1, 0, 0, 1};
    box->size = {3, 3, 3};
    // A floating display 1 m to the right of the box (the camera looks along +Z, so +X is right).
    GameObject* display = world.CreateGameObject("Display");
    display->transform().localPosition = {3, 0, 0};
    display->transform().localScale = {0.01f, 0.01f, 0.01f};
    display->AddComponent<Canvas>()->renderMode = Canvas::RenderMode::WorldSpace;
    display->AddComponent<RectTransform>()->sizeDelta = {100, 100};
    display->AddComponent<Image>()->color = {0, 1, 0, 1};
    // A screen widget in the top-left corner.
    GameObject* hud = world.CreateGameObject("Hud");
    hud->AddComponent<Canvas>();
    auto* hudRect = hud->AddComponent<RectTransform>();
    hudRect->anchorMin = {0, 0};
    hudRect->anchorMax = {1, 1};
    hudRect->sizeDelta = {0, 0};
    GameObject* corner = world.CreateGameObject("Corner");
    corner->transform().SetParent(&hud->transform(), false);
    auto* cr = corner->AddComponent<RectTransform>();
    cr->anchorMin = cr->anchorMax = cr->pivot = {0, 1};
    cr->sizeDelta = {200, 100};
    corner->AddComponent<Image>()->color = {1, 1, 0, 1};

    world.RunFrames(2);
    const Viewport& vp = window->window().viewport();
    ASSERT_EQ(vp.width, 1280);
    ASSERT_EQ(vp.height, 720);
    // Read what the last frame drew (drawing again into the back buffer, then reading it).
    window->scene().Draw(world, vp);
    const ViewInfo view = window->scene().Draw(world, vp);
    window->ui().Draw(world, window->window(), view, 1.0 / 60);
    const auto rgb = ReadViewPixels(vp);
    const Pixel centre = At(rgb, vp.width, 640, 360);
    EXPECT_GT(centre.r, 120) << "the red box in the middle";
    EXPECT_LT(centre.b, 60);
    const Pixel sky = At(rgb, vp.width, 640, 20);
    EXPECT_GT(sky.b, 200) << "the camera's background above it";
    // 3 m right at 10 m with a 60 degree view: 3 / (10 tan 30) of the half height to the right.
    const int dx = static_cast<int>(3.0 / (10 * std::tan(3.14159265 / 6)) * 360);
    const Pixel plate = At(rgb, vp.width, 640 + dx, 360);
    EXPECT_GT(plate.g, 200) << "the floating display at its object";
    EXPECT_LT(plate.r, 80);
    const Pixel yellow = At(rgb, vp.width, 100, 50);
    EXPECT_GT(yellow.r, 200);
    EXPECT_GT(yellow.g, 200);
    EXPECT_LT(yellow.b, 80);
    EXPECT_GE(window->scene().drawnMeshes, 1);
    window->Detach();
}

TEST(Window, MouseIsOneFingerAndTouchesAreFingersInLogicalScreenUnits) {
    VX_REQUIRE_XVFB();
    World world;
    auto window = OpenWindow();
    ASSERT_TRUE(window);
    window->Attach(world);
    std::vector<InputEvent> out;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 640;
    e.button.y = 180;  // a quarter down from the top: three quarters up in game units
    window->input()->Translate(e, out);
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 700;
    e.motion.y = 100;
    window->input()->Translate(e, out);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 700;
    e.button.y = 100;
    window->input()->Translate(e, out);
    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 77;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.5f;
    window->input()->Translate(e, out);

    std::vector<InputEvent> touches;
    for (const InputEvent& ev : out)
        if (ev.kind == InputEvent::Kind::TouchDown || ev.kind == InputEvent::Kind::TouchMove || ev.kind == InputEvent::Kind::TouchUp)
            touches.push_back(ev);
    ASSERT_EQ(touches.size(), 4u);
    EXPECT_EQ(touches[0].kind, InputEvent::Kind::TouchDown);
    EXPECT_EQ(touches[0].id, MouseFinger::kFingerId);
    EXPECT_FLOAT_EQ(touches[0].position.x, 640);
    EXPECT_FLOAT_EQ(touches[0].position.y, 540);
    EXPECT_EQ(touches[1].kind, InputEvent::Kind::TouchMove);
    EXPECT_FLOAT_EQ(touches[1].position.y, 620);
    EXPECT_EQ(touches[2].kind, InputEvent::Kind::TouchUp);
    EXPECT_EQ(touches[3].kind, InputEvent::Kind::TouchDown);
    EXPECT_NE(touches[3].id, MouseFinger::kFingerId);
    EXPECT_FLOAT_EQ(touches[3].position.x, 320);
    EXPECT_FLOAT_EQ(touches[3].position.y, 360);
    // No pointer presses beside the finger: a click must not press a widget twice.
    for (const InputEvent& ev : out) EXPECT_NE(ev.kind, InputEvent::Kind::PointerDown);
    window->Detach();
}

TEST(WindowBinary, OpensPhotographsAndFallsBackAsAsked) {
    VX_REQUIRE_XVFB();
    const std::string dir = vx::test::MakeTempDir("vx-window");
    const std::string shot = dir + "/lobby.png";
    auto r = vx::test::RunProcess("vexbrum", {"--data-dir", dir, "--screenshot", shot, "--screenshot-at", "1", "--quit-after", "1.5"}, 120);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr) << r.output;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // The lobby is a picture, not one flat colour.
    int distinct = 0;
    for (int i = 3; i < w * h * 3; i += 3 * 997)
        if (png[i] != png[0] || png[i + 1] != png[1] || png[i + 2] != png[2]) ++distinct;
    stbi_image_free(png);
    EXPECT_GT(distinct, 100);

    // Without a display: one line, then headless (exit 0), or exit 2 when the window was asked for.
    const std::string display = std::getenv("DISPLAY");
    ::setenv("DISPLAY", ":9999", 1);
    r = vx::test::RunProcess("vexbrum", {"--data-dir", dir, "--quit-after", "0.5"}, 60);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("running headless"), std::string::npos) << r.output;
    r = vx::test::RunProcess("vexbrum", {"--data-dir", dir, "--window", "--quit-after", "0.5"}, 60);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    r = vx::test::RunProcess("vexbrum", {"--headless", "--screenshot", shot}, 60);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    ::setenv("DISPLAY", display.c_str(), 1);
    fs::remove_all(dir);
}

namespace {
// A member of a JSON object, or an empty list; by reference, so that pointers into it last.
const nlohmann::json& ListOf(const nlohmann::json& o, const char* key) {
    static const nlohmann::json kEmpty = nlohmann::json::array();
    const auto it = o.find(key);
    return it != o.end() && it->is_array() ? *it : kEmpty;
}

// The local car in an --inspect snapshot: the car that belongs to a player (computer-driven
// cars belong to the room, actor 0). Null when there is none.
const nlohmann::json* LocalCar(const nlohmann::json& objects) {
    for (const auto& o : objects) {
        bool car = false, owned = false;
        for (const auto& c : ListOf(o, "components")) {
            car = car || c["type"] == "CarMovement";
            owned = owned || (c["type"] == "NetworkView" && c.value("ownerActor", 0) != 0);
        }
        if (car && owned) return &o;
        if (const auto* inner = LocalCar(ListOf(o, "children"))) return inner;
    }
    return nullptr;
}

struct CarState {
    bool found = false;
    float heading = 0;
    int boostCharge = -1;
};

CarState CarAt(const std::string& snapshotFile) {
    CarState s;
    std::ifstream in(snapshotFile);
    if (!in) return s;
    const auto snap = nlohmann::json::parse(in, nullptr, false);
    if (snap.is_discarded()) return s;
    for (const auto& scene : ListOf(snap, "scenes")) {
        const auto* car = LocalCar(ListOf(scene, "objects"));
        if (!car) continue;
        s.found = true;
        s.heading = (*car)["heading"].get<float>();
        for (const auto& c : (*car)["components"])
            if (c["type"] == "CarMovement") s.boostCharge = c["currentBoostCharge"].get<int>();
    }
    return s;
}
}  // namespace

// The session a desktop player has, with the mouse alone (scripts/mouse-session.json): click
// the nickname field, type, press Play, then drag sideways to steer and swipe up to boost
// until the car is destroyed. Every pointer step goes through the window's event queue.
TEST(WindowBinary, AMouseOnlySessionPlaysFromTheLobbyToTheResultScreen) {
    VX_REQUIRE_XVFB();
    const std::string dir = vx::test::MakeTempDir("vx-session");
    std::ifstream in(std::string(VX_ASSETS_DIR) + "/../scripts/mouse-session.json");
    ASSERT_TRUE(in) << "no scripts/mouse-session.json";
    auto script = nlohmann::json::parse(in);
    // Photographs into the test's folder, and snapshots around the first drag and swipe.
    double steerAt = -1, swipeAt = -1;
    for (auto& step : script) {
        if (step.contains("screenshot")) step["screenshot"] = dir + "/" + fs::path(step["screenshot"].get<std::string>()).filename().string();
        if (step.contains("move") && step["move"].is_array()) {
            const bool sideways = step["move"][1] == 520;
            if (sideways && steerAt < 0) steerAt = step["at"].get<double>();
            if (!sideways && swipeAt < 0) swipeAt = step["at"].get<double>();
        }
    }
    ASSERT_GT(steerAt, 0);
    ASSERT_GT(swipeAt, steerAt);
    const struct {
        const char* name;
        double at;
    } snaps[] = {{"before-steer", steerAt - 0.5}, {"after-steer", swipeAt - 0.1}, {"after-swipe", swipeAt + 0.6}};
    for (const auto& s : snaps) script.push_back({{"at", s.at}, {"inspect", dir + "/" + s.name + ".json"}});
    std::stable_sort(script.begin(), script.end(), [](const auto& a, const auto& b) { return a["at"].template get<double>() < b["at"].template get<double>(); });
    const std::string scriptFile = dir + "/session.json";
    std::ofstream(scriptFile) << script.dump();

    // The arena keeps six cars alive, so that the session's car meets computer-driven ones at
    // once and is destroyed within the time allowed (with two cars only, they can rest against
    // each other by a wall for minutes).
    const std::string assets = dir + "/assets";
    fs::copy(VX_ASSETS_DIR, assets, fs::copy_options::recursive);
    {
        std::ifstream sceneIn(assets + "/scenes/Game.json");
        auto scene = nlohmann::json::parse(sceneIn);
        bool found = false;
        std::function<void(nlohmann::json&)> raise = [&](nlohmann::json& node) {
            if (node.is_object() && node.value("type", "") == "GameManager") {
                node["minimumPlayerCountNeeded"] = 6;
                found = true;
            }
            if (node.is_structured())
                for (auto& child : node) raise(child);
        };
        raise(scene);
        ASSERT_TRUE(found) << "no GameManager in the arena";
        std::ofstream(assets + "/scenes/Game.json") << scene.dump(1);
    }

    const std::string result = dir + "/result.png";
    auto r = vx::test::RunProcess("vexbrum", {"--window", "--data-dir", dir + "/data", "--assets", assets, "--script", scriptFile, "--screenshot", result,
                                              "--screenshot-when", "Game/Hud/ResultScreen/Panel", "--quit-after", "300"},
                                  420);
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // The nickname typed into the field is the one the game keeps.
    std::ifstream prefsIn(dir + "/data/prefs.json");
    const auto prefs = nlohmann::json::parse(prefsIn, nullptr, false);
    ASSERT_FALSE(prefs.is_discarded());
    EXPECT_EQ(prefs["Vexbrum.NicknameInputFieldPreferenceKey"]["string"], "Zoë") << prefs.dump();
    // The drag turned the car, and the swipe spent the full boost charge.
    const CarState before = CarAt(dir + "/before-steer.json"), steered = CarAt(dir + "/after-steer.json"),
                   swiped = CarAt(dir + "/after-swipe.json");
    ASSERT_TRUE(before.found && steered.found && swiped.found) << r.output;
    const float turned = std::abs(std::remainder(steered.heading - before.heading, 360.0f));
    EXPECT_GT(turned, 30.0f) << "heading " << before.heading << " -> " << steered.heading;
    EXPECT_EQ(steered.boostCharge, 100);
    EXPECT_LT(swiped.boostCharge, 100) << "the swipe up did not boost";
    // Each step's picture, and the result screen once the car was destroyed.
    for (const char* shot : {"session-1-lobby.png", "session-2-steer.png", "session-3-boost.png", "result.png"})
        EXPECT_TRUE(fs::exists(dir + "/" + shot)) << shot << "\n" << r.output;
    EXPECT_NE(r.output.find("screenshot: " + result), std::string::npos) << r.output;
    fs::remove_all(dir);
}
