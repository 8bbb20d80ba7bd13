#include "engine/audio/AudioManager.h"

#include "engine/Log.h"

namespace vx::engine {

AudioManager& AudioManager::Get() {
    static AudioManager manager;
    return manager;
}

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
    StopMusic();
    playing_ = name;
    it->second.current = it->second.tracks.empty() ? -1 : 0;
    if (output_ && it->second.current >= 0 && !IsPlaylistMuted(name))
        output_("music", it->second.tracks[static_cast<std::size_t>(it->second.current)]);
}

void AudioManager::StopMusic() {
    for (auto& [n, p] : playlists_) p.current = -1;
    playing_.clear();
}

void AudioManager::MutePlaylist(const std::string& name, bool muted) {
    auto it = playlists_.find(name);
    if (it != playlists_.end()) it->second.muted = muted;
}

void AudioManager::MuteAllPlaylists() {
    musicMuted_ = true;
    for (auto& [n, p] : playlists_) p.muted = true;
}

void AudioManager::UnmuteAllPlaylists() {
    musicMuted_ = false;
    for (auto& [n, p] : playlists_) p.muted = false;
}

bool AudioManager::IsPlaylistMuted(const std::string& name) const {
    if (musicMuted_) return true;
    auto it = playlists_.find(name);
    return it != playlists_.end() && it->second.muted;
}

void AudioManager::SetSfxMuted(bool muted) { sfxMuted_ = muted; }

bool AudioManager::PlaySfx(const std::string& name) {
    if (sfxMuted_) return false;
    ++sfxPlayed_;
    if (output_) output_("sfx", name);
    return true;
}

void AudioManager::Reset() {
    playlists_.clear();
    playing_.clear();
    musicMuted_ = false;
    sfxMuted_ = false;
    sfxPlayed_ = 0;
}

}  // namespace vx::engine
