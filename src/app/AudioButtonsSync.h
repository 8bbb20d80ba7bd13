#pragma once
// AudioButtonsSync: on start, shows the AudioSettingsManager's stored switches on two
// standard toggles (each optional), without raising their change events. Without a manager
// it logs a warning and leaves the toggles as they are.

#include "engine/Component.h"
#include "engine/ui/Toggle.h"

namespace Vexbrum {

class AudioButtonsSync : public vx::engine::Component {
    VX_TYPE(AudioButtonsSync, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::Toggle> bgmToggle;
    vx::engine::Ref<vx::engine::Toggle> sfxToggle;
    void Start() override;
    static void Describe(vx::engine::Describer<AudioButtonsSync>& d);
};

}  // namespace Vexbrum
