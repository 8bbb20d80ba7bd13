/*
 * Moves the car choice and the sound switches between this record, its JSON text in the prefs and
 * the audio manager. Loading falls back to Reset, which stores the defaults as well as setting
 * them, so a load leaves text under the key either way.
 */
#include "app/Preference.h"

#include "app/DefaultKeys.h"
#include "app/PlayerPrefKeys.h"
#include "engine/JsonUtility.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/audio/AudioManager.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(Preference)

void Preference::Describe(Describer<Preference>& d) {
    d.Field("selectedCarID", &Preference::selectedCarID);
    d.Field("bgm", &Preference::bgm);
    d.Field("sfx", &Preference::sfx);
}

bool Preference::LoadPreferences() {
    if (!Prefs::HasKey(PlayerPrefKeys::PreferenceKey)) {
        Reset();
        return false;
    }
    const std::string text = Prefs::GetString(PlayerPrefKeys::PreferenceKey);
    std::string error;
    if (!JsonUtility::FromJsonOverwrite(text, *this, &error)) {
        Debug::LogError(std::string("cannot read the stored preferences (") + PlayerPrefKeys::PreferenceKey +
                        "): " + error + "; they are reset");
        // Reset sets all three fields, so nothing a failed read may have written into them
        // remains.
        Reset();
        ApplySoundPreference();
        return false;
    }
    ApplySoundPreference();
    return true;
}

void Preference::UpdatePreferences() { Prefs::SetString(PlayerPrefKeys::PreferenceKey, JsonUtility::ToJson(*this)); }

void Preference::Reset() {
    selectedCarID = DefaultKeys::CarID;
    bgm = true;
    sfx = true;
    UpdatePreferences();
}

void Preference::ApplySoundPreference() const {
    AudioManager& audio = AudioManager::Get();
    if (bgm) audio.UnmuteAllPlaylists();
    else audio.MuteAllPlaylists();
    // The mixer takes a mute flag, the opposite of sfx: sound on passes false.
    audio.SetSfxMuted(!sfx);
}

}  // namespace Vexbrum
