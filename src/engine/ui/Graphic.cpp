/*
 * Registers a drawn widget's colour and pointer flag under names, and finds the RectTransform
 * beside it.
 */
#include "engine/ui/Graphic.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace vx::engine {
VX_REGISTER(Graphic)
void Graphic::Describe(Describer<Graphic>& d) {
    d.Field("color", &Graphic::color);
    d.Field("raycastTarget", &Graphic::raycastTarget);
}
RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }
}  // namespace vx::engine
