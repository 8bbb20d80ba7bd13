#pragma once
// AudioMixer: the voices that sound now, mixed into stereo float samples on two buses, music and
// sound effects, each of which can be muted. A muted bus adds nothing to the mix but its voices
// go on in time, so music unmuted later is where it would have been and a one-shot effect still
// ends when it would have.
//
// Thread safety: the audio device calls Mix from its own thread while the main thread starts and
// stops voices; every public call takes the mixer's lock, and Mix holds it only while it sums.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace vx::engine {

class AudioMixer {
public:
    enum class Bus { Music = 0, Sfx = 1 };
    static constexpr int kDefaultRate = 44100;  // output samples per second

    explicit AudioMixer(int outputRate = kDefaultRate) : outputRate_(outputRate) {}

    // Starts a voice and returns its id (never 0); 0 for no clip or an empty one.
    std::uint32_t Play(std::shared_ptr<const AudioClip> clip, Bus bus, float gain = 1, bool loop = false,
                       float pitch = 1);
    void Stop(std::uint32_t voice);
    void StopBus(Bus bus);
    void StopAll();
    // Playback speed (1: as recorded; 2: an octave up), limited to 0.1..4.
    void SetPitch(std::uint32_t voice, float pitch);
    void SetGain(std::uint32_t voice, float gain);
    bool IsPlaying(std::uint32_t voice) const;
    int VoiceCount() const;
    int VoiceCount(Bus bus) const;

    void SetBusMuted(Bus bus, bool muted);
    bool IsBusMuted(Bus bus) const;
    void SetMasterGain(float g);

    int outputRate() const { return outputRate_; }
    // Output rate of the device; voices keep their place.
    void SetOutputRate(int rate);

    // Writes `frames` stereo frames (left, right interleaved) of the current mix, advancing every
    // voice; finished one-shot voices are dropped. The sum is softly limited to -1..1.
    void Mix(float* out, int frames);

private:
    struct Voice {
        std::uint32_t id;
        std::shared_ptr<const AudioClip> clip;
        Bus bus;
        float gain;
        float pitch;
        bool loop;
        double position = 0;  // in clip samples
    };
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    bool muted_[2] = {false, false};
    float master_ = 0.8f;
    int outputRate_;
    std::uint32_t nextId_ = 1;
};

}  // namespace vx::engine
