#pragma once
// SettingsManager: the "Settings" scene's music and sound switches (kept in the Preference
// record), reset of the saved progress, leave and quit. The scene wires the switches'
// onToggleStatusChanged to SetMusicStatus / SetSoundsStatus and the two display events back
// to the switches' SetToggle.

#include "engine/Component.h"
#include "engine/Event.h"

namespace Vexbrum {

class SettingsManager : public vx::engine::Component {
    VX_TYPE(SettingsManager, vx::engine::Component)
public:
    // Raised with the stored value after every change request.
    vx::engine::Event<bool> onUpdateMusicStatusDisplay;
    vx::engine::Event<bool> onUpdateSoundsStatusDisplay;

    bool Music() const;
    bool Sounds() const;
    // A different value is stored, applied to the audio manager and the preferences saved;
    // an equal value does nothing.
    void SetMusic(bool on);
    void SetSounds(bool on);

    void SetMusicStatus(bool on);
    void SetSoundsStatus(bool on);
    void InitializeDisplay();
    // Save record and preferences back to their defaults, both written. The switches are then
    // applied and shown again, so the screen, the audio and the stored values agree.
    void Reset();
    void OnLeaveSettings();
    void QuitGame();

    void Start() override { InitializeDisplay(); }

    static void Describe(vx::engine::Describer<SettingsManager>& d);
};

}  // namespace Vexbrum
