#pragma once
// AudioManager: music playlists and the sound-effect mixer, each of which can be muted.
// Headless it is silent and only records its state (what plays, what is muted); a window
// build gives it an output through SetOutput, and from then on playlists and effects sound
// through the mixer: a playlist plays its first track as a loop on the music bus, effects are
// one-shot voices on the effects bus, and loops (a car's engine) are effect voices that run
// until stopped. Track and effect names are the sounds SoundSynth makes; a name it does not
// know is logged once and played as a placeholder. Muting silences the bus at once, running
// voices included. Main thread only (the device thread only calls mixer().Mix).
//
// Muting all playlists also holds for playlists added later; a playlist muted on its own
// stays muted until it, or all playlists, are unmuted.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"

namespace vx::engine {

class AudioManager {
public:
    struct Playlist {
        std::vector<std::string> tracks;
        bool muted = false;
        int current = -1;  // index of the playing track; -1: stopped
    };

    static constexpr float kMusicGain = 0.55f;  // music sits under the effects

    // The process's audio manager.
    static AudioManager& Get();

    void AddPlaylist(const std::string& name, std::vector<std::string> tracks);
    bool HasPlaylist(const std::string& name) const;
    const Playlist* GetPlaylist(const std::string& name) const;
    // Starts the playlist at its first track (other playlists stop). Unknown names are logged.
    void PlayPlaylist(const std::string& name);
    void StopMusic();
    const std::string& playingPlaylist() const { return playing_; }

    void MutePlaylist(const std::string& name, bool muted);
    void MuteAllPlaylists();
    void UnmuteAllPlaylists();
    bool AllPlaylistsMuted() const { return musicMuted_; }
    // True when the playlist is silent: muted on its own or with all.
    bool IsPlaylistMuted(const std::string& name) const;

    void SetSfxMuted(bool muted);
    bool IsSfxMuted() const { return sfxMuted_; }
    // A one-shot sound effect at `gain` (0..1); not heard while the mixer is muted. Returns
    // whether it played.
    bool PlaySfx(const std::string& name, float gain = 1);
    std::uint64_t sfxPlayed() const { return sfxPlayed_; }

    // A looping effect (a car's engine); muted with the effects. 0 when there is no output.
    std::uint32_t StartLoop(const std::string& name, float gain = 1, float pitch = 1);
    void SetLoop(std::uint32_t loop, float gain, float pitch);
    void StopLoop(std::uint32_t loop);

    // The device the mix plays through (nullptr: none, silent). Voices already sounding stop.
    // The window sets nullptr before it shuts its platform layer down.
    void SetOutput(std::unique_ptr<AudioOutput> output);
    bool HasOutput() const { return output_ != nullptr; }
    AudioMixer& mixer() { return mixer_; }

    // Back to no playlists, nothing muted, no output (tests).
    void Reset();

private:
    std::map<std::string, Playlist> playlists_;
    std::string playing_;
    bool musicMuted_ = false;
    bool sfxMuted_ = false;
    std::uint64_t sfxPlayed_ = 0;
    void SyncMusicMute();
    std::shared_ptr<const AudioClip> ClipFor(const std::string& name, const char* fallback);

    AudioMixer mixer_;
    std::unique_ptr<AudioOutput> output_;
    std::set<std::string> missing_;  // sound names already reported missing
};

}  // namespace vx::engine
