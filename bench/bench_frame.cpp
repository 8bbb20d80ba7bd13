// Frame benchmark of the window: the arena of the "Game" scene with 8 cars driving circles,
// their floating displays, and explosion and hit effects going off in turn, drawn at
// 1280 x 720 with shadows. Prints the frame time's median and 99th percentile and the frames
// per second at the median, and the processor time a frame takes over all threads (Mesa's
// software renderer draws on one thread per core, so the wall-clock figures depend on how busy
// the machine is; the processor time much less). Needs a display: without DISPLAY it starts
// its own Xvfb (Mesa's software renderer then does the drawing).
//
//   bench_frame [--frames N] [--warmup N]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <CLI/CLI.hpp>

#include "app/GameHandler.h"
#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "presentation/CarDisplayController.h"
#include "render/WindowSystem.h"
#include "render/XvfbDisplay.h"

using namespace vx::engine;

namespace {
// The static parts of the match scene: everything but its managers, interface and camera
// rig, with the pickups as their looks only (no network views without a room).
Json ArenaOf(const Json& game) {
    Json out{{"name", "FrameBench"}, {"objects", Json::array()}};
    for (const Json& o : game.value("objects", Json::array())) {
        const std::string name = o.value("name", "");
        if (name == "Arena" || name == "Garages" || name == "Sun") {
            out["objects"].push_back(o);
        } else if (name == "Pickups") {
            Json p = o;
            for (Json& c : p["children"]) c.erase("components");
            out["objects"].push_back(p);
        }
    }
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Frame benchmark of the window: the arena, 8 cars, displays and effects at 1280x720."};
    int frames = 600, warmup = 60;
    app.add_option("--frames", frames, "frames measured")->check(CLI::PositiveNumber);
    app.add_option("--warmup", warmup, "frames drawn first and not measured")->check(CLI::NonNegativeNumber);
    CLI11_PARSE(app, argc, argv);

    std::unique_ptr<vx::test::XvfbDisplay> xvfb;
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        xvfb = std::make_unique<vx::test::XvfbDisplay>();
        if (!xvfb->ok()) {
            std::fprintf(stderr, "bench_frame: no display and %s\n", xvfb->error().c_str());
            return 2;
        }
    }
    LogSetup::SetQuiet(true);
    char dirTemplate[] = "/tmp/vx-bench-frame-XXXXXX";
    const std::string data = ::mkdtemp(dirTemplate) ? dirTemplate : "/tmp";
    Application::SetPersistentDataPath(data);
    Prefs::Load(data);
    Layers::LoadFromAssets();

    vx::render::WindowOptions wo;
    wo.vsync = false;
    std::string error;
    auto window = vx::render::WindowSystem::Open(wo, &error);
    if (!window) {
        std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
        return 2;
    }
    World world;
    window->Attach(world);

    std::string text;
    if (!Files::ReadText(Resources::ScenePath("Game"), text, &error)) {
        std::fprintf(stderr, "bench_frame: no Game scene: %s\n", error.c_str());
        return 2;
    }
    Scene* scene = world.GetActiveScene();
    if (!scene || !SceneLoader::BuildScene(world, *scene, ArenaOf(Json::parse(text)), "Game.json", error)) {
        std::fprintf(stderr, "bench_frame: the arena did not build: %s\n", error.c_str());
        return 2;
    }
    if (!world.FindObjectOfType<Light>()) world.CreateGameObject("Sun")->AddComponent<Light>()->transform().SetLocalEulerAngles({50, -35, 0});

    // 8 cars on two rings, kinematic so that the bench drives them along their circles.
    const char* kinds[] = {"brumix13", "vexspark", "brumhauler", "skidlet"};
    const char* names[] = {"Ann", "Björn", "Zoë", "Ярослав", "Kōji", "Renée", "Łukasz", "Μαρία"};
    struct Driven {
        GameObject* car;
        float radius, phase, speed;
    };
    std::vector<Driven> cars;
    for (int i = 0; i < 8; ++i) {
        auto tpl = Resources::LoadTemplate(kinds[i % 4]);
        if (!tpl) {
            std::fprintf(stderr, "bench_frame: no car template %s\n", kinds[i % 4]);
            return 2;
        }
        GameObject* car = world.Instantiate(*tpl, Vector3{0, 0, 0}, Quaternion{1, 0, 0, 0});
        if (auto* rb = car->GetComponent<Rigidbody>()) {
            rb->isKinematic = true;
            rb->useGravity = false;
        }
        if (auto* d = car->GetComponentInChildren<Vexbrum::CarDisplayController>()) {
            d->OnPlayerNameSet(names[i]);
            d->OnHealthChanged(30.0f + 10.0f * static_cast<float>(i), 110);
            d->OnBoostChanged(static_cast<float>(i) * 12.0f, 100);
        }
        cars.push_back({car, i < 4 ? 7.0f : 14.0f, static_cast<float>(i) * 1.57f, i < 4 ? 0.9f : -0.6f});
    }
    // The camera where the match's rig holds it: behind and above the first car.
    GameObject* cam = world.CreateGameObject("MainCamera");
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 55;
    camera->backgroundColor = {0.5f, 0.68f, 0.88f, 1};
    // Effects: an explosion or a hit somewhere every few frames, as in a busy match.
    auto explosion = Resources::LoadTemplate("CarExplosionEffect");
    auto hit = Resources::LoadTemplate("HitEffect");

    // Processor time of the whole process (the renderer's threads too), so that a figure that
    // does not depend on how busy the machine is comes with the wall-clock ones.
    auto cpuSeconds = [] {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    double cpuStart = 0;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(frames));
    int maxParticles = 0, maxMeshes = 0, maxDraws = 0;
    for (int f = 0; f < warmup + frames; ++f) {
        const float t = static_cast<float>(world.time);
        for (Driven& d : cars) {
            const float a = d.phase + d.speed * t / d.radius * 6;
            d.car->transform().localPosition = {d.radius * std::cos(a), 0, d.radius * std::sin(a)};
            const float heading = glm::degrees(std::atan2(-std::sin(a), std::cos(a))) * (d.speed > 0 ? 1.0f : -1.0f);
            d.car->transform().SetLocalEulerAngles({0, d.speed > 0 ? heading : heading + 180, 0});
        }
        const Transform& lead = cars[0].car->transform();
        cam->transform().localPosition = lead.position() - lead.forward() * 12.0f + Vector3{0, 8, 0};
        cam->transform().SetLocalEulerAngles({28, lead.eulerAngles().y, 0});
        if (f % 20 == 0 && explosion) {
            const Transform& at = cars[static_cast<std::size_t>(f / 20) % cars.size()].car->transform();
            Destroy(world.Instantiate(*explosion, at.position() + Vector3{0, 0.5f, 0}, Quaternion{1, 0, 0, 0}), 2);
        }
        if (f % 7 == 0 && hit) {
            const Transform& at = cars[static_cast<std::size_t>(f / 7 + 3) % cars.size()].car->transform();
            Destroy(world.Instantiate(*hit, at.position() + at.forward() + Vector3{0, 0.4f, 0}, Quaternion{1, 0, 0, 0}), 1.5);
        }
        if (f == warmup) cpuStart = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        world.Step(1.0 / 60);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (f >= warmup) times.push_back(ms);
        maxParticles = std::max(maxParticles, window->scene().drawnParticles);
        maxMeshes = std::max(maxMeshes, window->scene().drawnMeshes);
        maxDraws = std::max(maxDraws, window->scene().drawCalls);
    }
    const double cpuPerFrame = (cpuSeconds() - cpuStart) * 1000.0 / frames;
    window->Detach();
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    double sum = 0;
    for (double v : times) sum += v;
    std::printf("bench_frame: %d frames at %dx%d on %s\n", frames, window->window().viewport().width,
                window->window().viewport().height, window->window().glVersion().c_str());
    std::printf("  scene: %d meshes in %d draw calls, up to %d particles, 8 cars with displays\n", maxMeshes, maxDraws,
                maxParticles);
    std::printf("  frame time: median %.2f ms, p99 %.2f ms, mean %.2f ms\n", median, p99, sum / static_cast<double>(times.size()));
    std::printf("  frames per second at the median: %.1f (target 60)\n", 1000.0 / median);
    std::printf("  processor time per frame, all threads: %.1f ms\n", cpuPerFrame);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return 0;
}
