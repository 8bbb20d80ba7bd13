/*
 * Keeps an on/off value and its check mark in step. Clicks go through SetIsOn, so they notify
 * listeners as a change from code does.
 */
#include "engine/ui/Toggle.h"

#include "engine/audio/AudioManager.h"

#include "engine/GameObject.h"

namespace vx::engine {
VX_REGISTER(Toggle)
void Toggle::Describe(Describer<Toggle>& d) {
    d.Field("isOn", &Toggle::isOn);
    d.Field("graphic", &Toggle::graphic);
    d.Field("onValueChanged", &Toggle::onValueChanged);
    d.Method("SetIsOn", &Toggle::SetIsOn);
    d.Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
}
void Toggle::Awake() { ShowGraphic(); }
void Toggle::ShowGraphic() {
    if (graphic) graphic->SetActive(isOn);
}
void Toggle::SetIsOn(bool on) {
    // Setting the same value again raises no event.
    if (on == isOn) return;
    isOn = on;
    // The mark is updated first, so listeners see it matching isOn.
    ShowGraphic();
    onValueChanged.Invoke(isOn);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn = on;
    ShowGraphic();
}
void Toggle::OnPointerClick() {
    // A disabled toggle neither flips nor plays the sound.
    if (!IsInteractable()) return;
    AudioManager::Get().PlaySfx(kClickSound);
    SetIsOn(!isOn);
}
}  // namespace vx::engine
