#pragma once
// Toggle: an on/off widget. A click flips it and raises onValueChanged with the new value;
// `graphic` (the check mark) is shown exactly when on.

#include "engine/Event.h"
#include "engine/ui/Selectable.h"

namespace vx::engine {

class Toggle : public Selectable {
    VX_TYPE(Toggle, Selectable)
public:
    bool isOn = true;
    Ref<GameObject> graphic;
    Event<bool> onValueChanged;

    void SetIsOn(bool on);  // raises onValueChanged when the value changes
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick() override;
    void Awake() override;
    static void Describe(Describer<Toggle>& d);

private:
    void ShowGraphic();
};

}  // namespace vx::engine
