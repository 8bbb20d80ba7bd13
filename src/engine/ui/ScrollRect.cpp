/*
 * Scrolls by turning a 0..1 position per axis into an offset of the content. The position is
 * stored even when there is no content or view to move.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace vx::engine {
VX_REGISTER(ScrollRect)
void ScrollRect::Describe(Describer<ScrollRect>& d) {
    d.Field("content", &ScrollRect::content);
    d.Field("horizontal", &ScrollRect::horizontal);
    d.Field("vertical", &ScrollRect::vertical);
    d.Field("normalizedPosition", &ScrollRect::normalizedPosition);
}
void ScrollRect::SetNormalizedPosition(Vector2 p) {
    normalizedPosition = {math::Clamp01(p.x), math::Clamp01(p.y)};
    if (!content) return;
    const RectTransform* view = GetComponent<RectTransform>();
    if (!view) return;
    // Only the overflow can scroll: content 500 high in a view of 200 at y 0.5 moves up 150. An
    // axis that fits keeps its offset.
    const Vector2 excess = content->size() - view->size();
    if (horizontal && excess.x > 0) content->anchoredPosition.x = -excess.x * normalizedPosition.x;
    if (vertical && excess.y > 0) content->anchoredPosition.y = excess.y * normalizedPosition.y;
}
}  // namespace vx::engine
