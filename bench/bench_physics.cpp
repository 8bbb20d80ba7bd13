// Cost of one fixed step of a flat walled arena with N driving bodies (N = 8, 32, 128): every
// step each body gets a forward force up to its top speed and turns towards a sweeping heading,
// bodies hit walls and each other, and contacts are diffed and reported. The boxes stand in for
// cars: the default car template's body (mass, drag, box, friction and rolling axis, force and
// top speed, read from its file), upright on the plane as in play, without the game's components
// (bench_car runs those).
//
// Measured: one World::Step of 0.02 s = one fixed step (FixedUpdate of the drivers, the Bullet
// step, pose write-back, contact diff and callbacks) plus the frame's own bookkeeping. Reported
// in microseconds per step, with the touching pairs of the last step as a counter (growth should
// follow the pairs, not N^2). The arena is warmed up for 5 s first so the bodies are spread out
// and driving.
//
//   bench_physics [--benchmark_filter=...] [--benchmark_min_time=...]

#include <benchmark/benchmark.h>

#include "engine/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/PhysicsArena.h"

using namespace vx::engine;
using vx::test::PhysicsArena;

static void BM_ArenaFixedStep(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    World world;
    PhysicsArena arena = PhysicsArena::Build(world, cars > 32 ? 120.0f : 80.0f);
    arena.AddCars(world, cars);
    world.RunFrames(250, 0.02);  // five seconds: spread out, at speed, touching walls and others
    PhysicsWorld& physics = PhysicsWorld::Of(world);
    double pairs = 0;
    for (auto _ : state) {
        world.Step(0.02);
        pairs += physics.touchingPairCount();
    }
    state.counters["cars"] = cars;
    state.counters["touching_pairs"] = benchmark::Counter(pairs, benchmark::Counter::kAvgIterations);
    state.counters["bodies"] = physics.bodyCount();
}
BENCHMARK(BM_ArenaFixedStep)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
