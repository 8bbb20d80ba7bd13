#include "engine/ui/Button.h"

namespace vx::engine {
VX_REGISTER(Button)
void Button::Describe(Describer<Button>& d) { d.Field("onClick", &Button::onClick); }
void Button::OnPointerClick() {
    if (IsInteractable()) onClick.Invoke();
}
}  // namespace vx::engine
