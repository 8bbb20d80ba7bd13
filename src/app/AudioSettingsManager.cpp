/*
 * Keeps the music and sound switches in step in three places: the audio manager, the stored prefs
 * and the two status fields. Awake settles which copy is the instance, Start reads the stored
 * values and applies them, and from then on each setter updates all three places. OnDestroy gives
 * the instance up.
 */
#include "app/AudioSettingsManager.h"

#include "app/TypedPrefs.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/audio/AudioManager.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(AudioSettingsManager)

void AudioSettingsManager::Describe(Describer<AudioSettingsManager>& d) {
    d.Field("_bgmStatus", &AudioSettingsManager::_bgmStatus).InspectOnly();
    d.Field("_sfxStatus", &AudioSettingsManager::_sfxStatus).InspectOnly();
    d.Field("bgmKey", &AudioSettingsManager::bgmKey).InspectOnly();
    d.Field("sfxKey", &AudioSettingsManager::sfxKey).InspectOnly();
    d.Method("SetBgmStatus", &AudioSettingsManager::SetBgmStatus);
    d.Method("SetSfxStatus", &AudioSettingsManager::SetSfxStatus);
}

namespace {
void ApplyMusic(bool on) {
    if (on) AudioManager::Get().UnmuteAllPlaylists();
    else AudioManager::Get().MuteAllPlaylists();
}
}  // namespace

void AudioSettingsManager::Awake() {
    // The first copy to wake takes instance_; a later one destroys its whole game object, not just
    // this component.
    if (instance_ && instance_.Get() != this) {
        Destroy(&gameObject());
        return;
    }
    instance_.Reset(this);
    DontDestroyOnLoad(&gameObject());
}

void AudioSettingsManager::Start() {
    // A copy that lost in Awake must not read the prefs or touch the audio manager.
    if (instance_.Get() != this) return;
    // With no key, GetBool gives true and true is stored. A key that exists but cannot be read
    // also gives true, but its stored value is left as it is.
    auto readOrStoreOn = [](const std::string& key) {
        const bool on = TypedPrefs::GetBool(key, true);  // missing or unreadable: on
        if (!TypedPrefs::HasKey(key)) TypedPrefs::SetBool(key, on);
        return on;
    };
    _bgmStatus = readOrStoreOn(bgmKey);
    _sfxStatus = readOrStoreOn(sfxKey);
    ApplyMusic(_bgmStatus);
    AudioManager::Get().SetSfxMuted(!_sfxStatus);
}

void AudioSettingsManager::OnDestroy() {
    // Only the registered copy clears the reference; otherwise a destroyed duplicate would
    // unregister the survivor.
    if (instance_.Get() == this) instance_.Reset();
}

void AudioSettingsManager::SetBgmStatus(bool on) {
    ApplyMusic(on);
    TypedPrefs::SetBool(bgmKey, on);
    _bgmStatus = on;
}

void AudioSettingsManager::SetSfxStatus(bool on) {
    AudioManager::Get().SetSfxMuted(!on);
    TypedPrefs::SetBool(sfxKey, on);
    _sfxStatus = on;
}

}  // namespace Vexbrum
