/*
 * Works out an interface object's rectangle from its anchors, pivot and offsets. ScreenRect climbs
 * the parents recursively until a root canvas or an object whose parent has no RectTransform, and
 * nothing is cached, so each call reflects the current layout.
 */
#include "engine/ui/RectTransform.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"

namespace vx::engine {

VX_REGISTER(RectTransform)

void RectTransform::Describe(Describer<RectTransform>& d) {
    d.Field("anchorMin", &RectTransform::anchorMin);
    d.Field("anchorMax", &RectTransform::anchorMax);
    d.Field("pivot", &RectTransform::pivot);
    d.Field("anchoredPosition", &RectTransform::anchoredPosition);
    d.Field("sizeDelta", &RectTransform::sizeDelta);
}

Rect RectTransform::ScreenRect() const {
    Rect parentRect;
    const Transform* p = transform().parent();
    const RectTransform* prt = p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
    const Canvas* canvas = GetComponent<Canvas>();
    // A canvas nested under another RectTransform is laid out like any other child.
    if (canvas && !prt) {
        // A root canvas: the screen, or for a world-space canvas its own size.
        if (canvas->renderMode == Canvas::RenderMode::WorldSpace) return Rect{0, 0, sizeDelta.x, sizeDelta.y};
        return Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    }
    if (prt) parentRect = prt->ScreenRect();
    else parentRect = Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    const Vector2 pmin{parentRect.x, parentRect.y};
    const Vector2 psize{parentRect.width, parentRect.height};
    const Vector2 amin = pmin + psize * anchorMin;
    const Vector2 amax = pmin + psize * anchorMax;
    const Vector2 sz = (amax - amin) + sizeDelta;
    // In an 800x600 parent at 0,0, with anchors and pivot 0.5, no offset and sizeDelta 100x100,
    // the pivot lands at 400,300 and the corner at 350,250.
    const Vector2 pivotPos = amin + (amax - amin) * pivot + anchoredPosition;
    const Vector2 mn = pivotPos - sz * pivot;
    return Rect{mn.x, mn.y, sz.x, sz.y};
}

Vector2 RectTransform::size() const {
    const Rect r = ScreenRect();
    return {r.width, r.height};
}

void RectTransform::SetSizeWithCurrentAnchors(float width, float height) {
    const Vector2 current = size();
    // The anchors stay put, so the change in size goes wholly into sizeDelta: width 780 with
    // sizeDelta.x -20, set to 700, gives -100.
    sizeDelta += Vector2{width, height} - current;
}

}  // namespace vx::engine
