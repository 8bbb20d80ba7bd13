#pragma once
// AudioClip: a sound as mono samples in -1..1 at its own sample rate. Clips are made once and
// shared read-only by every voice that plays them.

#include <vector>

namespace vx::engine {

struct AudioClip {
    std::vector<float> samples;
    int sampleRate = 44100;  // samples per second

    double Seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0; }
};

}  // namespace vx::engine
