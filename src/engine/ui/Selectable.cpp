/*
 * Registers the interactable flag and its setter by name for the widgets players press.
 */
#include "engine/ui/Selectable.h"

namespace vx::engine {
VX_REGISTER(Selectable)
void Selectable::Describe(Describer<Selectable>& d) {
    d.Field("interactable", &Selectable::interactable);
    d.Method("SetInteractable", &Selectable::SetInteractable);
}
}  // namespace vx::engine
