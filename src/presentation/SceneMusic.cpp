/*
 * Starts the scene's playlist through the shared audio manager; an empty name does nothing, and a
 * playlist the manager already has is not added again, so its tracks there stand.
 */
#include "presentation/SceneMusic.h"

#include "engine/audio/AudioManager.h"

namespace Vexbrum {

using vx::engine::AudioManager;

VX_REGISTER(SceneMusic)

void SceneMusic::Describe(vx::engine::Describer<SceneMusic>& d) {
    d.Field("playlist", &SceneMusic::playlist);
    d.Field("tracks", &SceneMusic::tracks);
}

void SceneMusic::Start() {
    if (playlist.empty()) return;
    AudioManager& audio = AudioManager::Get();
    if (!audio.HasPlaylist(playlist)) audio.AddPlaylist(playlist, tracks);
    if (audio.playingPlaylist() != playlist) audio.PlayPlaylist(playlist);
}

}  // namespace Vexbrum
