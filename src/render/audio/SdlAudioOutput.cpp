/*
 * Plays the engine's mix through an SDL device. Open starts SDL's audio part, requests the format
 * and unpauses the device; from then on SDL calls Fill, which has the mixer write straight into
 * SDL's buffer. The destructor undoes both steps in reverse order.
 */
#include "render/audio/SdlAudioOutput.h"

#include <SDL.h>

#include "engine/audio/AudioManager.h"

namespace vx::render {

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput());
    SDL_AudioSpec want{};
    want.freq = kFrequency;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &SdlAudioOutput::Fill;
    want.userdata = out.get();
    SDL_AudioSpec got{};
    // Format and channels stay as asked (SDL converts); only the rate may follow the device.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (out->device_ == 0) {
        if (error) *error = std::string("no audio device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    out->frequency_ = got.freq;
    // SDL opens a device paused, so Fill is not called before this line.
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

SdlAudioOutput::~SdlAudioOutput() {
    // Without a device Open has already closed the audio part itself; closing it again here would
    // be once too often.
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for a running callback to return
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Fill(void*, unsigned char* stream, int bytes) {
    // A frame is two 4-byte floats: 8192 bytes make 1024 frames.
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    engine::AudioManager::Get().mixer().Mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace vx::render
