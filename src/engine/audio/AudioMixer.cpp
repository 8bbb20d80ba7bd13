/*
 * Holds a list of voices behind one mutex and sums them into the device's buffer. Control calls
 * find voices by id or bus, and an id that has ended matches nothing. Mix reads each clip at its
 * own fractional position and speed, adds it equally to left and right, drops finished one-shots,
 * then applies master gain and the limiter.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace vx::engine {

std::uint32_t AudioMixer::Play(std::shared_ptr<const AudioClip> clip, Bus bus, float gain, bool loop, float pitch) {
    // Mix relies on this check: it wraps positions modulo the sample count and reads samples by
    // index, so an empty clip must not become a voice.
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return 0;
    std::lock_guard lock(mutex_);
    const std::uint32_t id = nextId_++;
    // Zero means no voice, so the counter skips it when it wraps after 4294967295.
    if (nextId_ == 0) nextId_ = 1;
    voices_.push_back(Voice{id, std::move(clip), bus, std::max(0.0f, gain), std::clamp(pitch, 0.1f, 4.0f), loop});
    return id;
}

void AudioMixer::Stop(std::uint32_t voice) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void AudioMixer::StopBus(Bus bus) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [bus](const Voice& v) { return v.bus == bus; });
}

void AudioMixer::StopAll() {
    std::lock_guard lock(mutex_);
    voices_.clear();
}

void AudioMixer::SetPitch(std::uint32_t voice, float pitch) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == voice) v.pitch = std::clamp(pitch, 0.1f, 4.0f);
}

void AudioMixer::SetGain(std::uint32_t voice, float gain) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == voice) v.gain = std::max(0.0f, gain);
}

bool AudioMixer::IsPlaying(std::uint32_t voice) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
}

int AudioMixer::VoiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

int AudioMixer::VoiceCount(Bus bus) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [bus](const Voice& v) { return v.bus == bus; }));
}

void AudioMixer::SetBusMuted(Bus bus, bool muted) {
    std::lock_guard lock(mutex_);
    muted_[static_cast<int>(bus)] = muted;
}

bool AudioMixer::IsBusMuted(Bus bus) const {
    std::lock_guard lock(mutex_);
    return muted_[static_cast<int>(bus)];
}

void AudioMixer::SetMasterGain(float g) {
    std::lock_guard lock(mutex_);
    master_ = std::max(0.0f, g);
}

void AudioMixer::SetOutputRate(int rate) {
    std::lock_guard lock(mutex_);
    // Mix divides by this rate, so zero and negative values are ignored.
    if (rate > 0) outputRate_ = rate;
}

void AudioMixer::Mix(float* out, int frames) {
    if (!out || frames <= 0) return;
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        const std::vector<float>& s = v.clip->samples;
        const double n = static_cast<double>(s.size());
        // Clip samples per output frame: a 44100 clip on a 48000 device moves 0.91875 at pitch 1
        // and 1.8375 at pitch 2.
        const double step = v.pitch * static_cast<double>(v.clip->sampleRate) / outputRate_;
        const float gain = muted_[static_cast<int>(v.bus)] ? 0.0f : v.gain;
        if (gain <= 0) {
            // Silent: keep its place in time without reading a sample.
            v.position += step * frames;
            if (v.loop && v.position >= n) v.position = std::fmod(v.position, n);
            continue;
        }
        for (int f = 0; f < frames; ++f) {
            if (v.position >= n) {
                if (!v.loop) break;
                // Keeps the fraction past the end, so the loop stays in time: with 100 samples,
                // position 100.5 becomes 0.5.
                v.position = std::fmod(v.position, n);
            }
            // Linear interpolation between neighbouring samples (wrapping for loops).
            const auto i = static_cast<std::size_t>(v.position);
            const double frac = v.position - static_cast<double>(i);
            // At the last sample a loop blends towards the first and a one-shot holds its last
            // value: with 4 samples and position 3.25, a loop gives 0.75 * s[3] + 0.25 * s[0].
            const std::size_t j = i + 1 < s.size() ? i + 1 : (v.loop ? 0 : i);
            const float x = static_cast<float>(s[i] * (1 - frac) + s[j] * frac) * gain;
            out[2 * f] += x;
            out[2 * f + 1] += x;
            v.position += step;
        }
    }
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= static_cast<double>(v.clip->samples.size()); });
    for (int i = 0; i < 2 * frames; ++i) {
        // A soft knee: quiet sums pass unchanged, loud ones bend towards 1 instead of clipping.
        const float x = out[i] * master_;
        // Value and slope both match at 0.5, so the knee adds no corner; a scaled sum of 1.0 comes
        // out as about 0.88.
        out[i] = std::fabs(x) < 0.5f ? x : std::copysign(0.5f + 0.5f * std::tanh((std::fabs(x) - 0.5f) * 2), x);
    }
}

}  // namespace vx::engine
