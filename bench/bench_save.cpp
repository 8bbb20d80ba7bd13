// bench_save: one save of the player's save record, as the game does it: the record turned
// into JSON, written to a temporary file, flushed to the disk, renamed over the old file.
// Runs in a fresh temporary data folder (or --benchmark_... options as Google Benchmark takes).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/SaveAsset.h"
#include "shop/IAPManager.h"
#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/GameObject.h"
#include "engine/World.h"

using namespace vx::engine;

namespace {

std::string TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vx-bench-save-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    return made ? std::string(made) : std::string();
}

std::unique_ptr<Vexbrum::SaveAsset> MakeRecord(int cars) {
    auto save = std::make_unique<Vexbrum::SaveAsset>();
    save->coins = 123456;
    save->score = 98765.25;
    save->unlockedCars = {"brumix13"};
    for (int i = 1; i < cars; ++i) save->unlockedCars.push_back("car_" + std::to_string(i));
    save->OnEnable();
    return save;
}

// The record's own save: Save() writes at once; the frame ends before the next one, so every
// iteration is one full write (and no collapsed one).
void BM_SaveRecord(benchmark::State& state) {
    const std::string dir = TempDir();
    Application::SetPersistentDataPath(dir);
    World world;
    auto* context = world.CreateGameObject("Saver")->AddComponent<Vexbrum::IAPManager>();
    auto save = MakeRecord(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        save->coins++;
        save->Save(*context);
        state.PauseTiming();
        world.RunEndOfFrame();
        state.ResumeTiming();
    }
    if (save->writeCount() != static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("a save did not write");
    state.counters["bytes"] = static_cast<double>(save->ToJsonString().size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveRecord)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The serialising step alone, to tell the JSON cost from the disk's.
void BM_RecordToJson(benchmark::State& state) {
    auto save = MakeRecord(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(save->ToJsonString());
}
BENCHMARK(BM_RecordToJson)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
