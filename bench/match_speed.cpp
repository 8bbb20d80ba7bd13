// How fast a whole match runs headless: the real "Game" scene in the room layer's offline
// mode, one local player driven by the built-in autoplay and computer-driven cars that the
// match manager keeps adding until `--cars` cars live (1 + 7 by default), stepped on the
// simulated clock (frames of 1/60 s) as fast as one core allows.
//
// It first lets the arena fill up (not timed), then plays `--seconds` of game time and prints
// simulated seconds per wall second, frames per wall second and the cars alive on average.
// The local car is healed back whenever it falls below 100 health (checked every 10 frames),
// so the measure is of a full arena; computer-driven cars die and are replaced as in a match.
// Should the local car die anyway, the match ends for it and the tool says so.
//
//   match_speed [--seconds 300] [--cars 8]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

#include "app/GameHandler.h"
#include "arena/GameManager.h"
#include "car/CarHealth.h"
#include "core/Callback.h"
#include "core/GameMessages.h"
#include "core/VexMessaging.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/input/Input.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkView.h"

using namespace vx::engine;

namespace {
constexpr double kFrame = 1.0 / 60.0;

// Mean horizontal speed of the live cars, m/s.
double MeanSpeed(World& w) {
    double sum = 0;
    int n = 0;
    for (auto* h : w.FindObjectsOfType<Vexbrum::CarHealth>()) {
        if (h->isDead) continue;
        if (auto* rb = h->GetComponent<Rigidbody>()) {
            const Vector3 v = rb->velocity();
            sum += std::sqrt(v.x * v.x + v.z * v.z);
            ++n;
        }
    }
    return n ? sum / n : 0;
}

int LiveCars(World& w) {
    int n = 0;
    for (auto* h : w.FindObjectsOfType<Vexbrum::CarHealth>())
        if (!h->isDead) ++n;
    return n;
}

// The car this peer drives (owned by this player, not room-owned).
Vexbrum::CarHealth* LocalCar(World& w) {
    for (auto* h : w.FindObjectsOfType<Vexbrum::CarHealth>()) {
        const auto* v = h->GetComponent<vx::room::NetworkView>();
        if (v && v->IsMine() && !v->IsRoomOwned()) return h;
    }
    return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    double seconds = 300;
    int cars = 8;
    CLI::App app{"match_speed: simulated seconds of a headless offline match per wall second"};
    app.add_option("--seconds", seconds, "game seconds to time, once the arena is full")->check(CLI::Range(1.0, 36000.0));
    app.add_option("--cars", cars, "cars the match keeps alive (the local one included)")->check(CLI::Range(2, 8));
    CLI11_PARSE(app, argc, argv);

    LogSetup::SetQuiet(true);
    const auto dir = std::filesystem::temp_directory_path() / "vx-match-speed";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Application::SetPersistentDataPath(dir.string());
    Application::SetHeadless(true);
    Application::launch().autoplay = true;
    Resources::SetAssetsDir(VX_ASSETS_DIR);
    Layers::LoadFromAssets();
    Prefs::Load(dir.string());

    World world;
    InputSystem::Get();
    vx::room::Network::EnterOfflineRoom("Bench");
    Vexbrum::GameHandler::Instance();
    if (!world.LoadSceneNow("Game")) {
        std::fprintf(stderr, "match_speed: the Game scene did not load\n");
        return 1;
    }
    auto* gm = world.FindObjectOfType<Vexbrum::GameManager>();
    if (!gm) {
        std::fprintf(stderr, "match_speed: the Game scene has no GameManager\n");
        return 1;
    }
    gm->minimumPlayerCountNeeded = cars;
    gm->aiSpawnCheckFrequency = 1;  // fill the arena quickly; the timed part is the same either way

    auto keepLocalAlive = [&] {
        if (Vexbrum::CarHealth* h = LocalCar(world); h && !h->isDead && h->Value() < 100) h->AddHealth(150);
    };
    const bool full = world.RunUntil(
        [&] {
            keepLocalAlive();
            return LiveCars(world) >= cars && LocalCar(world);
        },
        120, kFrame);
    if (!full) {
        std::fprintf(stderr, "match_speed: the arena did not fill to %d cars in 120 s of game time (%d alive)\n", cars,
                     LiveCars(world));
        return 1;
    }

    int aiEnded = 0;
    const VexScripts::Events::Callback<int> onRemoved(&aiEnded, [&aiEnded](int) { ++aiEnded; });
    VexScripts::Events::VexMessaging::AddGlobalEventListener(VexScripts::Events::GameMessages::EventOnAIRemoved, onRemoved);
    const double startGame = world.time;
    const std::uint64_t startFrames = world.frameCount;
    double carSamples = 0, speedSamples = 0;
    long samples = 0;
    const auto wall0 = std::chrono::steady_clock::now();
    while (world.time - startGame < seconds) {
        world.Step(kFrame);
        if (world.frameCount % 10 == 0) keepLocalAlive();
        if (world.frameCount % 30 == 0) {
            carSamples += LiveCars(world);
            speedSamples += MeanSpeed(world);
            ++samples;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double game = world.time - startGame;
    const double frames = static_cast<double>(world.frameCount - startFrames);
    std::printf("match_speed: %d cars (1 local + %d computer-driven), %.0f s of game time in %.2f s of wall time\n", cars,
                cars - 1, game, wall);
    std::printf("  simulated seconds per wall second: %.1f\n", game / wall);
    std::printf("  frames per wall second: %.0f (%.1f us per frame)\n", frames / wall, wall / frames * 1e6);
    if (!LocalCar(world) || LocalCar(world)->isDead)
        std::printf("  (the local car died during the timed part: the figures are of a thinner arena)\n");
    const double n = samples ? static_cast<double>(samples) : 1.0;
    std::printf("  cars alive on average: %.2f, their mean speed %.1f m/s; computer-driven cars destroyed: %d\n",
                carSamples / n, speedSamples / n, aiEnded);
    VexScripts::Events::VexMessaging::RemoveGlobalEventListener(VexScripts::Events::GameMessages::EventOnAIRemoved, onRemoved);
    std::filesystem::remove_all(dir);
    return 0;
}
