// The mixer and the sounds made in code: effects mix and end, loops go on, a muted bus is silent
// but keeps time, and every named sound is there and audible.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/SoundSynth.h"

using namespace vx::engine;

namespace {
// Peak of the next `seconds` of the mix.
float Peak(AudioMixer& m, double seconds) {
    // Two samples per frame, for blocks of 1024 frames.
    std::vector<float> buf(2 * 1024);
    float peak = 0;
    // Mixes whole blocks, so the time is rounded up: 0.05 s at 48000 frames a second is 2400
    // frames, which takes three blocks or 3072. Each call moves the mixer on, and some tests call
    // it for that alone.
    for (int done = 0; done < static_cast<int>(seconds * m.outputRate()); done += 1024) {
        m.Mix(buf.data(), 1024);
        for (float s : buf) peak = std::max(peak, std::fabs(s));
    }
    return peak;
}
}  // namespace

TEST(SoundSynth, EverySoundIsMadeAudibleWithinRangeAndShared) {
    for (const std::string& name : SoundSynth::Names()) {
        auto clip = SoundSynth::Get(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->sampleRate, SoundSynth::kRate);
        EXPECT_GT(clip->Seconds(), 0.05) << name;
        float peak = 0;
        double energy = 0;
        for (float s : clip->samples) {
            ASSERT_TRUE(std::isfinite(s)) << name;
            peak = std::max(peak, std::fabs(s));
            // Sum of squares; divided by the sample count it must exceed 1e-4, an RMS level of
            // 0.01. A lone spike could pass the peak check but not this one.
            energy += double(s) * s;
        }
        EXPECT_LE(peak, 1.0f) << name;
        EXPECT_GT(peak, 0.2f) << name;
        EXPECT_GT(energy / clip->samples.size(), 1e-4) << name << " is more than a click";
        EXPECT_EQ(SoundSynth::Get(name), clip) << "made once";
    }
    EXPECT_EQ(SoundSynth::Get("no-such-sound"), nullptr);
    // The music loops are whole bars: 8 bars of 4 beats.
    EXPECT_NEAR(SoundSynth::Get("menu_loop")->Seconds(), 8 * 4 * 60.0 / 100, 0.001);
    // 32 beats at 128 a minute last 15 s; the menu loop's 32 beats at 100 a minute last 19.2 s.
    EXPECT_NEAR(SoundSynth::Get("match_loop")->Seconds(), 8 * 4 * 60.0 / 128, 0.001);
}

TEST(AudioMixer, AnEffectMixesAndEndsALoopGoesOn) {
    AudioMixer m;
    const auto hit = SoundSynth::Get("hit");
    const std::uint32_t fx = m.Play(hit, AudioMixer::Bus::Sfx);
    const std::uint32_t engine = m.Play(SoundSynth::Get("engine"), AudioMixer::Bus::Sfx, 0.5f, true);
    // 0 is the id Play gives when there is no clip, as the last line of this test shows.
    ASSERT_NE(fx, 0u);
    EXPECT_EQ(m.VoiceCount(), 2);
    EXPECT_GT(Peak(m, 0.05), 0.1f);
    // Only passes time: with the 0.05 s above, the mixer is now beyond the end of the effect.
    Peak(m, hit->Seconds());
    EXPECT_FALSE(m.IsPlaying(fx)) << "a one-shot ends with its clip";
    EXPECT_TRUE(m.IsPlaying(engine));
    EXPECT_GT(Peak(m, 1.0), 0.05f) << "the loop wraps around";
    m.Stop(engine);
    EXPECT_EQ(m.VoiceCount(), 0);
    EXPECT_EQ(Peak(m, 0.1), 0.0f);
    EXPECT_EQ(m.Play(nullptr, AudioMixer::Bus::Sfx), 0u);
}

TEST(AudioMixer, AMutedBusIsSilentKeepsTimeAndLeavesTheOtherBusAlone) {
    AudioMixer m;
    const auto explosion = SoundSynth::Get("explosion");
    m.Play(SoundSynth::Get("match_loop"), AudioMixer::Bus::Music, 1, true);
    const std::uint32_t boom = m.Play(explosion, AudioMixer::Bus::Sfx);
    m.SetBusMuted(AudioMixer::Bus::Sfx, true);
    m.SetBusMuted(AudioMixer::Bus::Music, true);
    EXPECT_EQ(Peak(m, 0.5), 0.0f) << "both muted: not a sample";
    m.SetBusMuted(AudioMixer::Bus::Music, false);
    EXPECT_GT(Peak(m, 0.3), 0.05f) << "music alone";
    // Together with the 0.5 s and 0.3 s before it, this takes the mixer past the end of the
    // explosion, which was muted all the while.
    Peak(m, explosion->Seconds());
    EXPECT_FALSE(m.IsPlaying(boom)) << "a muted effect still ends when it would have";
    m.SetBusMuted(AudioMixer::Bus::Sfx, false);
    // With the music stopped and the effects audible again, any sound left could only be an
    // explosion that had been held back.
    m.StopBus(AudioMixer::Bus::Music);
    EXPECT_EQ(Peak(m, 0.1), 0.0f) << "the explosion did not wait for the unmute";
}

TEST(AudioMixer, ManyLoudVoicesStayWithinRange) {
    AudioMixer m;
    // All twelve start on the same sample, so their waves add up in step. The clip peaks above
    // 0.2, and twelve of them could reach more than 2.4 if the mix were not limited.
    for (int i = 0; i < 12; ++i) m.Play(SoundSynth::Get("explosion"), AudioMixer::Bus::Sfx, 1);
    const float peak = Peak(m, 0.5);
    EXPECT_LE(peak, 1.0f);
    // The limit must not work by making the mix nearly silent.
    EXPECT_GT(peak, 0.5f);
}
