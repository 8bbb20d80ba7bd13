#pragma once
// Canvas: the root of a tree of interface widgets. Screen-space canvases cover the screen and
// take pointer events, higher sortingOrder on top; world-space ones float in the arena (name
// plates) and take none.

#include "engine/Component.h"

namespace vx::engine {

class Canvas : public Component {
    VX_TYPE(Canvas, Component)
public:
    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    static void Describe(Describer<Canvas>& d);
};

}  // namespace vx::engine
