#pragma once
// RectTransform: the 2D layout of an interface object inside its parent's rectangle.
// A root canvas's rectangle is the screen. Screen pixels, origin bottom-left.
//   anchor region = parent rect between anchorMin and anchorMax (0..1 of the parent)
//   size          = anchor region size + sizeDelta
//   pivot point   = anchor region at `pivot` + anchoredPosition

#include "engine/Component.h"
#include "engine/Math.h"

namespace vx::engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: bottom-left corner
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
};

class RectTransform : public Component {
    VX_TYPE(RectTransform, Component)
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    // The rectangle on screen (for a world-space canvas: in the canvas's own units).
    Rect ScreenRect() const;
    // Width and height of the rectangle.
    Vector2 size() const;
    void SetSizeWithCurrentAnchors(float width, float height);

    static void Describe(Describer<RectTransform>& d);
};

}  // namespace vx::engine
