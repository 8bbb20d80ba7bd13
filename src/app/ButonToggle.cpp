/*
 * Holds an on/off state and places a knob on the matching mark. Toggle goes through OnSetToggle,
 * which calls SetToggle and then raises the event, so listeners run after the state and the knob
 * have changed.
 */
#include "app/ButonToggle.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(ButonToggle)

void ButonToggle::Describe(Describer<ButonToggle>& d) {
    d.Field("knob", &ButonToggle::knob);
    d.Field("onPos", &ButonToggle::onPos);
    d.Field("offPos", &ButonToggle::offPos);
    d.Field("onToggleStatusChanged", &ButonToggle::onToggleStatusChanged);
    d.Field("isOn", &ButonToggle::isOn);
    d.Method("Toggle", &ButonToggle::Toggle);
    d.Method("OnSetToggle", &ButonToggle::OnSetToggle);
    d.Method("SetToggle", &ButonToggle::SetToggle);
}

void ButonToggle::Toggle() { OnSetToggle(!isOn); }

// The event is raised even when the value equals the current one; use SetToggle to show a value
// silently.
void ButonToggle::OnSetToggle(bool on) {
    SetToggle(on);
    onToggleStatusChanged.Invoke(isOn);
}

void ButonToggle::SetToggle(bool on) {
    // Stored before the reference checks, so the state stays right even when the knob or the mark
    // is not set.
    isOn = on;
    Transform* k = knob.Get();
    Transform* mark = (on ? onPos : offPos).Get();
    if (!k || !mark) return;
    k->SetPosition(mark->position());
    auto* kr = k->gameObject().GetComponent<RectTransform>();
    auto* mr = mark->gameObject().GetComponent<RectTransform>();
    // Equal positions do not mean equal centres when the pivots differ, so the remaining gap is
    // added: mark centre at x 120 and knob centre at 100 moves the knob by 20.
    if (kr && mr) kr->anchoredPosition += mr->ScreenRect().center() - kr->ScreenRect().center();
}

}  // namespace Vexbrum
