#pragma once
// ButonToggle: an on/off switch drawn as a knob that jumps between two marks. Toggle (the
// player's press) flips it and raises onToggleStatusChanged; SetToggle only shows a value.
// The knob is put at the mark's world position and, for interface objects, its rectangle is
// centred on the mark's.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Transform.h"

namespace Vexbrum {

class ButonToggle : public vx::engine::Component {
    VX_TYPE(ButonToggle, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::Transform> knob;
    vx::engine::Ref<vx::engine::Transform> onPos;
    vx::engine::Ref<vx::engine::Transform> offPos;
    vx::engine::Event<bool> onToggleStatusChanged;
    bool isOn = true;

    void Toggle();
    void OnSetToggle(bool on);
    void SetToggle(bool on);

    static void Describe(vx::engine::Describer<ButonToggle>& d);
};

}  // namespace Vexbrum
