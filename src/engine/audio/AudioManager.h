#pragma once
// AudioManager: music playlists and the sound-effect mixer, each of which can be muted.
// Headless it is silent and only records its state (what plays, what is muted); a window
// build gives it an output through SetOutput.
//
// Muting all playlists also holds for playlists added later; a playlist muted on its own
// stays muted until it, or all playlists, are unmuted.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vx::engine {

class AudioManager {
public:
    struct Playlist {
        std::vector<std::string> tracks;
        bool muted = false;
        int current = -1;  // index of the playing track; -1: stopped
    };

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
    // A one-shot sound effect; not heard while the mixer is muted. Returns whether it played.
    bool PlaySfx(const std::string& name);
    std::uint64_t sfxPlayed() const { return sfxPlayed_; }

    // The window's sink: called with ("music", track) or ("sfx", name) when something is heard.
    void SetOutput(std::function<void(const std::string& channel, const std::string& name)> out) {
        output_ = std::move(out);
    }

    // Back to no playlists, nothing muted (tests).
    void Reset();

private:
    std::map<std::string, Playlist> playlists_;
    std::string playing_;
    bool musicMuted_ = false;
    bool sfxMuted_ = false;
    std::uint64_t sfxPlayed_ = 0;
    std::function<void(const std::string&, const std::string&)> output_;
};

}  // namespace vx::engine
