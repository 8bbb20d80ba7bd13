#pragma once
// Graphic: a widget that is drawn (Text, Image): a colour and whether it catches pointers.

#include "engine/Component.h"
#include "engine/Math.h"

namespace vx::engine {

class RectTransform;

class Graphic : public Component {
    VX_TYPE(Graphic, Component)
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    RectTransform* rectTransform() const;
    static void Describe(Describer<Graphic>& d);
};

}  // namespace vx::engine
