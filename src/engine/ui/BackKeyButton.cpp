/*
 * Registers a marker component without fields that requires a Button.
 */
#include "engine/ui/BackKeyButton.h"

namespace vx::engine {
VX_REGISTER(BackKeyButton)
void BackKeyButton::Describe(Describer<BackKeyButton>& d) { d.Requires("Button"); }
}  // namespace vx::engine
