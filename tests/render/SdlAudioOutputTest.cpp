// The window's sound device: SDL's audio thread pulls the mix, so an effect played through it
// runs out in real time; closing it leaves the manager silent again. Uses SDL's dummy driver,
// which plays nowhere but calls back like a real device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioManager.h"
#include "engine/audio/SoundSynth.h"
#include "render/audio/SdlAudioOutput.h"

using namespace vx::engine;

TEST(SdlAudioOutput, TheDevicePullsTheMixUntilAnEffectEnds) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioManager& audio = AudioManager::Get();
    audio.Reset();
    std::string why;
    auto out = vx::render::SdlAudioOutput::Open(&why);
    ASSERT_TRUE(out) << why;
    EXPECT_GT(out->SampleRate(), 0);
    audio.SetOutput(std::move(out));
    ASSERT_TRUE(audio.HasOutput());
    EXPECT_EQ(audio.mixer().outputRate() > 0, true);

    ASSERT_TRUE(audio.PlaySfx("hit"));
    EXPECT_EQ(audio.mixer().VoiceCount(), 1);
    const auto start = std::chrono::steady_clock::now();
    while (audio.mixer().VoiceCount() > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(audio.mixer().VoiceCount(), 0) << "the device thread mixed it to its end";
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(took, SoundSynth::Get("hit")->Seconds() * 0.5) << "in about real time, not at once";

    audio.SetOutput(nullptr);
    EXPECT_FALSE(audio.HasOutput());
    EXPECT_TRUE(audio.PlaySfx("hit"));
    EXPECT_EQ(audio.mixer().VoiceCount(), 0) << "no device: silent again";
    audio.Reset();
    unsetenv("SDL_AUDIODRIVER");
}
