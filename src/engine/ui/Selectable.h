#pragma once
// Selectable: a widget the player presses (Button, Toggle, InputField). The event system
// delivers a click when press and release land on the same selectable.

#include "engine/Component.h"

namespace vx::engine {

class Selectable : public Component {
    VX_TYPE(Selectable, Component)
public:
    // The effect Button and Toggle play on a click.
    static constexpr const char* kClickSound = "button";

    bool interactable = true;
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    void SetInteractable(bool on) { interactable = on; }
    // A press and release on this widget.
    virtual void OnPointerClick() {}
    static void Describe(Describer<Selectable>& d);
};

}  // namespace vx::engine
