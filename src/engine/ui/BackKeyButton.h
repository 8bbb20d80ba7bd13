#pragma once
// BackKeyButton: marks the Button that the back key (Escape on a desktop, the phone's back
// button) presses on this screen. When the key goes down and no text field has the keyboard,
// the event system clicks the active, interactable one on the top-most canvas.

#include "engine/Component.h"

namespace vx::engine {

class BackKeyButton : public Component {
    VX_TYPE(BackKeyButton, Component)
public:
    static void Describe(Describer<BackKeyButton>& d);
};

}  // namespace vx::engine
