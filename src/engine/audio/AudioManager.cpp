/*
 * Keeps playlist and mute state, which holds with or without a device, and turns it into mixer
 * voices once an output is set. Playing a playlist records its name and track index first and
 * starts a voice only when there is an output; SetOutput uses that record to start the music
 * later. Muting and unmuting music ends in SyncMusicMute, which sets the one music bus for the
 * playlist now playing.
 */
#include "engine/audio/AudioManager.h"

#include "engine/Log.h"
#include "engine/audio/SoundSynth.h"

namespace vx::engine {

AudioManager& AudioManager::Get() {
    static AudioManager manager;
    return manager;
}

// Adding a name again swaps its tracks and resets its index but keeps its mute flag, and a voice
// already playing from the old tracks goes on.
void AudioManager::AddPlaylist(const std::string& name, std::vector<std::string> tracks) {
    Playlist& p = playlists_[name];
    p.tracks = std::move(tracks);
    p.current = -1;
}

bool AudioManager::HasPlaylist(const std::string& name) const { return playlists_.count(name) > 0; }

const AudioManager::Playlist* AudioManager::GetPlaylist(const std::string& name) const {
    auto it = playlists_.find(name);
    return it == playlists_.end() ? nullptr : &it->second;
}

void AudioManager::PlayPlaylist(const std::string& name) {
    auto it = playlists_.find(name);
    if (it == playlists_.end()) {
        Debug::LogWarning("audio: no playlist '" + name + "'");
        return;
    }
    // Has to come before the lines below, because it clears playing_ and every track index.
    StopMusic();
    playing_ = name;
    it->second.current = it->second.tracks.empty() ? -1 : 0;
    // Set before the voice starts, so the device thread cannot mix a moment of a muted playlist.
    SyncMusicMute();
    if (output_ && it->second.current >= 0) {
        const std::string& track = it->second.tracks[static_cast<std::size_t>(it->second.current)];
        mixer_.Play(ClipFor(track, "menu_loop"), AudioMixer::Bus::Music, kMusicGain, true);
    }
}

void AudioManager::StopMusic() {
    for (auto& [n, p] : playlists_) p.current = -1;
    playing_.clear();
    mixer_.StopBus(AudioMixer::Bus::Music);
}

void AudioManager::SyncMusicMute() {
    mixer_.SetBusMuted(AudioMixer::Bus::Music, musicMuted_ || (!playing_.empty() && IsPlaylistMuted(playing_)));
}

std::shared_ptr<const AudioClip> AudioManager::ClipFor(const std::string& name, const char* fallback) {
    if (auto clip = SoundSynth::Get(name)) return clip;
    // The insert succeeds only the first time a name is missing, which limits the warning to once
    // per name; Reset does not empty this set.
    if (missing_.insert(name).second) Debug::LogWarning("audio: no sound '" + name + "', playing a placeholder");
    return SoundSynth::Get(fallback);
}

void AudioManager::SetOutput(std::unique_ptr<AudioOutput> output) {
    mixer_.StopAll();
    output_ = std::move(output);
    if (output_) mixer_.SetOutputRate(output_->SampleRate());
    SyncMusicMute();
    mixer_.SetBusMuted(AudioMixer::Bus::Sfx, sfxMuted_);
    // Music chosen before the device came is heard from now on.
    if (output_ && !playing_.empty()) {
        // at() finds the entry: playing_ is only set to a known name, and Reset clears both
        // together.
        const Playlist& p = playlists_.at(playing_);
        if (p.current >= 0)
            mixer_.Play(ClipFor(p.tracks[static_cast<std::size_t>(p.current)], "menu_loop"), AudioMixer::Bus::Music,
                        kMusicGain, true);
    }
}

void AudioManager::MutePlaylist(const std::string& name, bool muted) {
    auto it = playlists_.find(name);
    if (it != playlists_.end()) it->second.muted = muted;
    SyncMusicMute();
}

void AudioManager::MuteAllPlaylists() {
    musicMuted_ = true;
    for (auto& [n, p] : playlists_) p.muted = true;
    SyncMusicMute();
}

void AudioManager::UnmuteAllPlaylists() {
    musicMuted_ = false;
    for (auto& [n, p] : playlists_) p.muted = false;
    SyncMusicMute();
}

bool AudioManager::IsPlaylistMuted(const std::string& name) const {
    if (musicMuted_) return true;
    auto it = playlists_.find(name);
    return it != playlists_.end() && it->second.muted;
}

void AudioManager::SetSfxMuted(bool muted) {
    sfxMuted_ = muted;
    mixer_.SetBusMuted(AudioMixer::Bus::Sfx, muted);
}

// Without an output the effect still counts and returns true; a muted one does neither.
bool AudioManager::PlaySfx(const std::string& name, float gain) {
    if (sfxMuted_) return false;
    ++sfxPlayed_;
    if (output_) mixer_.Play(ClipFor(name, "placeholder"), AudioMixer::Bus::Sfx, gain);
    return true;
}

// Unlike PlaySfx this ignores the mute flag, so a loop started while muted is heard once the bus
// is unmuted.
std::uint32_t AudioManager::StartLoop(const std::string& name, float gain, float pitch) {
    if (!output_) return 0;
    return mixer_.Play(ClipFor(name, "placeholder"), AudioMixer::Bus::Sfx, gain, true, pitch);
}

void AudioManager::SetLoop(std::uint32_t loop, float gain, float pitch) {
    if (loop == 0) return;
    mixer_.SetGain(loop, gain);
    mixer_.SetPitch(loop, pitch);
}

void AudioManager::StopLoop(std::uint32_t loop) {
    if (loop != 0) mixer_.Stop(loop);
}

void AudioManager::Reset() {
    playlists_.clear();
    playing_.clear();
    musicMuted_ = false;
    sfxMuted_ = false;
    sfxPlayed_ = 0;
    output_.reset();
    mixer_.StopAll();
    mixer_.SetBusMuted(AudioMixer::Bus::Music, false);
    mixer_.SetBusMuted(AudioMixer::Bus::Sfx, false);
}

}  // namespace vx::engine
