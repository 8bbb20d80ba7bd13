/*
 * Copies the manager's two switches onto the toggles once, in Start, and does not follow later
 * changes. The values are the stored ones only after the manager's own Start has run; before that
 * both read as on.
 */
#include "app/AudioButtonsSync.h"

#include "app/AudioSettingsManager.h"
#include "core/LoggingExtensions.h"

namespace Vexbrum {

VX_REGISTER(AudioButtonsSync)

void AudioButtonsSync::Describe(vx::engine::Describer<AudioButtonsSync>& d) {
    d.Field("bgmToggle", &AudioButtonsSync::bgmToggle);
    d.Field("sfxToggle", &AudioButtonsSync::sfxToggle);
}

void AudioButtonsSync::Start() {
    AudioSettingsManager* m = AudioSettingsManager::Instance();
    if (!m) {
        VexScripts::LoggingExtensions::LogWarning(*this, "no AudioSettingsManager: the toggles are not synced");
        return;
    }
    // Setting the toggle without notice keeps this first display from running change handlers as
    // if the player had pressed it.
    if (auto* t = bgmToggle.Get()) t->SetIsOnWithoutNotify(m->BgmStatus());
    if (auto* t = sfxToggle.Get()) t->SetIsOnWithoutNotify(m->SfxStatus());
}

}  // namespace Vexbrum
