#pragma once
// AudioButtons: switch handlers for the interface layer's screens; they write the
// AudioSettingsManager's switches and do nothing when there is none.

#include "engine/Component.h"

namespace Vexbrum {

class AudioButtons : public vx::engine::Component {
    VX_TYPE(AudioButtons, vx::engine::Component)
public:
    void ToggleBgm(bool on);
    void ToggleSfx(bool on);
    static void Describe(vx::engine::Describer<AudioButtons>& d);
};

}  // namespace Vexbrum
