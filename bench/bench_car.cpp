// Cost of one fixed step of the arena with N real cars (N = 8, 32, 128) made from the default
// car template: each step every car's movement pushes it and turns it towards a steering value
// that changes every second, contacts are classified on each car's hub (ground, walls, rams:
// damage, health calls, knockback), and each car's streamed state is written once per step
// (the network view writes it at its send rate, 20 a second; writing every step is the upper
// bound).
//
// The cars are upright on their plane as in play: from a second into the run (as a second after
// a car has left its garage) each car gets the movement's constraints once it stands on the
// ground (CarMovement::StandsOnGround), the check a car waiting for them runs each frame.
//
// Measured: one World::Step of 0.02 s = one fixed step plus the frame's own bookkeeping, in
// microseconds, with the touching pairs of the step as a counter (the cost should follow the
// pairs, not N^2). The cars drive for 5 s first so they are spread out and at speed.
//
//   bench_car [--benchmark_filter=...] [--benchmark_min_time=...]

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "car/CarHealth.h"
#include "car/CarMovement.h"
#include "car/CarRemoteMovement.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "roomservice/StreamBuffer.h"
#include "support/PhysicsArena.h"

using namespace vx::engine;
using vx::test::PhysicsArena;

namespace {
struct Car {
    Rigidbody* body;
    Vexbrum::CarMovement* move;
    Vexbrum::CarRemoteMovement* remote;
    Vexbrum::CarHealth* health;
};

// The constraints a driven car waits for after its garage, for the cars that stand on the ground.
void HoldUprightOnGround(std::vector<Car>& cars) {
    for (Car& c : cars)
        if (c.body->constraints != Vexbrum::CarMovement::kFreeDrivingConstraints &&
            Vexbrum::CarMovement::StandsOnGround(c.body->gameObject()))
            c.body->constraints = Vexbrum::CarMovement::kFreeDrivingConstraints;
}

void Steer(std::vector<Car>& cars, std::mt19937& rng) {
    std::uniform_real_distribution<float> turn(-0.4f, 0.4f);
    for (Car& c : cars) {
        c.move->SetStartRotation();
        c.move->SetInputTurnMovement(turn(rng));
        if (c.health->Value() < 60) c.health->AddHealth(150);  // keep everyone in the fight
    }
}
}  // namespace

static void BM_CarArenaFixedStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    LogSetup::SetQuiet(true);
    const auto dir = std::filesystem::temp_directory_path() / ("vx-bench-car-" + std::to_string(count));
    std::filesystem::create_directories(dir);
    Application::SetPersistentDataPath(dir.string());
    Resources::SetAssetsDir(VX_ASSETS_DIR);
    Layers::LoadFromAssets();
    auto tpl = Resources::LoadTemplate("brumix13");
    if (!tpl) {
        state.SkipWithError("no car template");
        return;
    }
    World world;
    const float size = count > 32 ? 120.0f : 80.0f;
    PhysicsArena::Build(world, size);
    std::vector<Car> cars;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    const float spacing = (size - 8) / static_cast<float>(side);
    for (int i = 0; i < count; ++i) {
        const float x = -size / 2 + 4 + spacing * (static_cast<float>(i % side) + 0.5f);
        const float z = -size / 2 + 4 + spacing * (static_cast<float>(i / side) + 0.5f);
        GameObject* go = world.Instantiate(*tpl, {x, 0.0f, z}, math::Euler(0, static_cast<float>(i * 47 % 360), 0));
        auto* move = go->GetComponent<Vexbrum::CarMovement>();
        move->restrictMovement = false;  // out of the garage
        cars.push_back({go->GetComponent<Rigidbody>(), move, go->GetComponent<Vexbrum::CarRemoteMovement>(),
                        go->GetComponent<Vexbrum::CarHealth>()});
    }
    std::mt19937 rng(7);
    for (int frame = 0; frame < 250; ++frame) {
        if (frame % 50 == 0) Steer(cars, rng);
        if (frame >= 50) HoldUprightOnGround(cars);
        world.Step(0.02);
    }
    int upright = 0;
    for (Car& c : cars) upright += c.body->constraints == Vexbrum::CarMovement::kFreeDrivingConstraints ? 1 : 0;
    PhysicsWorld& physics = PhysicsWorld::Of(world);
    double pairs = 0;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 50 == 0) Steer(cars, rng);
        HoldUprightOnGround(cars);
        world.Step(0.02);
        for (Car& c : cars) {
            vx::room::StreamBuffer out;
            c.remote->OnSerializeView(out, {});
            benchmark::DoNotOptimize(out.Count());
        }
        pairs += physics.touchingPairCount();
    }
    state.counters["cars"] = count;
    state.counters["upright"] = upright;
    state.counters["touching_pairs"] = benchmark::Counter(pairs, benchmark::Counter::kAvgIterations);
    int uprightAtEnd = 0;
    for (Car& c : cars) uprightAtEnd += c.body->constraints == Vexbrum::CarMovement::kFreeDrivingConstraints ? 1 : 0;
    state.counters["upright_end"] = uprightAtEnd;
    // Cars that got through a wall during the run (none should).
    int outside = 0;
    for (Car& c : cars)
        outside += (std::abs(c.body->position().x) > size / 2 || std::abs(c.body->position().z) > size / 2) ? 1 : 0;
    state.counters["outside"] = outside;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_CarArenaFixedStep)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
