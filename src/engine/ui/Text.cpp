/*
 * Registers the text, its size limits and alignment by name, with the setter.
 */
#include "engine/ui/Text.h"

namespace vx::engine {
VX_REGISTER(Text)
void Text::Describe(Describer<Text>& d) {
    d.Field("text", &Text::text);
    d.Field("fontSize", &Text::fontSize).Range(1, 512);
    d.Field("alignment", &Text::alignment).Range(0, 2);
    d.Method("SetText", &Text::SetText);
}
}  // namespace vx::engine
