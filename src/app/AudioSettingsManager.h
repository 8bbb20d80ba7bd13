#pragma once
// AudioSettingsManager: music and sound switches for the interface layer's screens, kept
// under their own keys ("BgmStatus", "SfxStatus" through TypedPrefs) apart from the Preference
// record. One instance, kept across scene loads; a later copy destroys its own object. On
// start a missing key is stored as on; both switches are then applied to the audio manager.
// The switch applied last wins over the settings scene's.

#include <string>

#include "engine/Component.h"

namespace Vexbrum {

class AudioSettingsManager : public vx::engine::Component {
    VX_TYPE(AudioSettingsManager, vx::engine::Component)
public:
    static AudioSettingsManager* Instance() { return instance_.Get(); }

    bool _bgmStatus = true;
    bool _sfxStatus = true;
    std::string bgmKey = "BgmStatus";
    std::string sfxKey = "SfxStatus";

    bool BgmStatus() const { return _bgmStatus; }
    bool SfxStatus() const { return _sfxStatus; }
    // Applied to the audio manager at once, stored under its key, remembered.
    void SetBgmStatus(bool on);
    void SetSfxStatus(bool on);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void Describe(vx::engine::Describer<AudioSettingsManager>& d);

private:
    static inline vx::engine::Ref<AudioSettingsManager> instance_;
};

}  // namespace Vexbrum
