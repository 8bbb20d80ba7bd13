/*
 * Forwards on/off changes from interface controls to the shared AudioSettingsManager, looking the
 * instance up on every call, so no pointer is kept that could outlive the manager.
 */
#include "app/AudioButtons.h"

#include "app/AudioSettingsManager.h"

namespace Vexbrum {

VX_REGISTER(AudioButtons)

void AudioButtons::Describe(vx::engine::Describer<AudioButtons>& d) {
    d.Method("ToggleBgm", &AudioButtons::ToggleBgm);
    d.Method("ToggleSfx", &AudioButtons::ToggleSfx);
}

void AudioButtons::ToggleBgm(bool on) {
    if (AudioSettingsManager* m = AudioSettingsManager::Instance()) m->SetBgmStatus(on);
}

void AudioButtons::ToggleSfx(bool on) {
    if (AudioSettingsManager* m = AudioSettingsManager::Instance()) m->SetSfxStatus(on);
}

}  // namespace Vexbrum
