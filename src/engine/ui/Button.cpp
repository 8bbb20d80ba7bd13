/*
 * Plays the click sound and then raises onClick; a button that is not interactable does neither.
 */
#include "engine/ui/Button.h"

#include "engine/audio/AudioManager.h"

namespace vx::engine {
VX_REGISTER(Button)
void Button::Describe(Describer<Button>& d) { d.Field("onClick", &Button::onClick); }
void Button::OnPointerClick() {
    if (!IsInteractable()) return;
    AudioManager::Get().PlaySfx(kClickSound);
    onClick.Invoke();
}
}  // namespace vx::engine
