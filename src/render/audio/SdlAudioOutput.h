#pragma once
// SdlAudioOutput: the sound device of the window: an SDL2 audio device of 32-bit float stereo
// whose callback, on SDL's audio thread, pulls the mix from AudioManager's mixer. Opening it
// starts playback; destroying it stops the device, then closes SDL's audio part.

#include <memory>
#include <string>

#include "engine/audio/AudioOutput.h"

namespace vx::render {

class SdlAudioOutput : public engine::AudioOutput {
public:
    static constexpr int kFrequency = 44100;      // asked for; the device may choose another
    static constexpr int kBufferFrames = 1024;    // about 23 ms a callback

    // nullptr and a one-line reason when there is no audio device (the game then stays silent).
    static std::unique_ptr<SdlAudioOutput> Open(std::string* error);
    ~SdlAudioOutput() override;

    int SampleRate() const override { return frequency_; }

private:
    SdlAudioOutput() = default;
    static void Fill(void* self, unsigned char* stream, int bytes);

    unsigned int device_ = 0;  // SDL_AudioDeviceID
    int frequency_ = kFrequency;
};

}  // namespace vx::render
