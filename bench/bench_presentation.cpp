// Cost of the presentation pieces a match frame pays on the CPU, with no window:
//   BM_MatchEffects   - 8 cars' worth of particles: each car with a hit and a collision effect
//                       alive and one explosion in the arena (the shipped effect templates),
//                       simulated for one 1/60 s frame; reports live particles;
//   BM_MixAudio       - the mixer mixing one 1/60 s frame of stereo audio with the music loop,
//                       8 engine loops and N one-shot effects; reports the share of real time;
//   BM_PoolSpawn      - handing out and taking back a pooled effect (the shipped HitEffect).
//
//   bench_presentation [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/SoundSynth.h"
#include "engine/particles/ParticleSystem.h"
#include "uikit/pool/ObjectPool.h"

using namespace vx::engine;

namespace {

constexpr double kFrame = 1.0 / 60;

void BM_MatchEffects(benchmark::State& state) {
    Resources::SetAssetsDir(VX_ASSETS_DIR);
    World world;
    std::vector<ParticleSystem*> systems;
    auto add = [&](const char* name, float x) {
        GameObject* go = world.Instantiate(*Resources::LoadTemplate(name), {x, 1, 0}, math::Euler(-90, 0, 0));
        for (ParticleSystem* ps : go->GetComponentsInChildren<ParticleSystem>()) {
            ps->looping = true;  // keep them alive for the whole run
            ps->Play();
            systems.push_back(ps);
        }
    };
    for (int car = 0; car < 8; ++car) {
        add("HitEffect", car * 4.0f);
        add("CarCollisionEffect", car * 4.0f + 1);
    }
    add("CarExplosionEffect", 0);
    for (int i = 0; i < 120; ++i)  // two seconds to reach a steady count
        for (ParticleSystem* ps : systems) ps->Simulate(static_cast<float>(kFrame));
    int live = 0;
    for (auto _ : state) {
        live = 0;
        for (ParticleSystem* ps : systems) {
            ps->Simulate(static_cast<float>(kFrame));
            live += ps->particleCount();
        }
        benchmark::DoNotOptimize(live);
    }
    state.counters["particles"] = live;
}
BENCHMARK(BM_MatchEffects)->Unit(benchmark::kMicrosecond);

void BM_MixAudio(benchmark::State& state) {
    AudioMixer mixer(48000);
    mixer.Play(SoundSynth::Get("match_loop"), AudioMixer::Bus::Music, 0.5f, true);
    for (int i = 0; i < 8; ++i) mixer.Play(SoundSynth::Get("engine"), AudioMixer::Bus::Sfx, 0.3f, true, 0.8f + 0.1f * i);
    const int effects = static_cast<int>(state.range(0));
    for (int i = 0; i < effects; ++i) mixer.Play(SoundSynth::Get("explosion"), AudioMixer::Bus::Sfx, 0.5f, true);
    const int frames = 48000 / 60;
    std::vector<float> out(2 * frames);
    for (auto _ : state) {
        mixer.Mix(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = mixer.VoiceCount();
    // Seconds of mixing per second of audio.
    state.counters["cpu_share"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrame,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixAudio)->Arg(0)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

void BM_PoolSpawn(benchmark::State& state) {
    Resources::SetAssetsDir(VX_ASSETS_DIR);
    World world;
    auto* pool = world.CreateGameObject("Pool")->AddComponent<vx::uikit::ObjectPool>();
    auto hit = Resources::LoadTemplate("HitEffect");
    pool->Despawn(pool->Spawn(hit, {0, 0, 0}, math::Identity()));  // built once
    for (auto _ : state) {
        GameObject* go = pool->Spawn(hit, {1, 2, 3}, math::Identity());
        pool->Despawn(go);
    }
    state.counters["copies"] = pool->CreatedCount();
}
BENCHMARK(BM_PoolSpawn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
