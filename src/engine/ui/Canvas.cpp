/*
 * Describes the canvas's fields, with renderMode bounded to the RenderMode values 0 to 2.
 */
#include "engine/ui/Canvas.h"

namespace vx::engine {
VX_REGISTER(Canvas)
void Canvas::Describe(Describer<Canvas>& d) {
    d.Field("renderMode", &Canvas::renderMode).Range(0, 2);
    d.Field("sortingOrder", &Canvas::sortingOrder);
}
}  // namespace vx::engine
