#pragma once
// ScrollRect: a scrollable view; `content` moves inside it. normalizedPosition 0..1 per axis
// (0: start, 1: end).

#include "engine/Component.h"
#include "engine/Math.h"

namespace vx::engine {

class RectTransform;

class ScrollRect : public Component {
    VX_TYPE(ScrollRect, Component)
public:
    Ref<RectTransform> content;
    bool horizontal = true;
    bool vertical = true;
    Vector2 normalizedPosition{0, 0};
    void SetNormalizedPosition(Vector2 p);
    static void Describe(Describer<ScrollRect>& d);
};

}  // namespace vx::engine
