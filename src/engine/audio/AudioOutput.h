#pragma once
// AudioOutput: a sound device the mix is played through. The window opens one and hands it to
// AudioManager::SetOutput; the device then pulls AudioManager::Get().mixer().Mix from its own
// thread. Destroying the output closes the device. Headless runs have none and stay silent.

namespace vx::engine {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Frames per second the device plays.
    virtual int SampleRate() const = 0;
};

}  // namespace vx::engine
