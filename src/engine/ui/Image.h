#pragma once
// Image: a coloured rectangle or named sprite; a Filled image shows fillAmount of itself
// (health and boost bars).

#include <string>

#include "engine/ui/Graphic.h"

namespace vx::engine {

class Image : public Graphic {
    VX_TYPE(Image, Graphic)
public:
    enum class Type { Simple = 0, Filled = 1 };
    std::string sprite;  // name of the picture; empty: a plain rectangle of `color`
    Type type = Type::Simple;
    float fillAmount = 1;  // 0..1
    void SetFillAmount(float f);
    static void Describe(Describer<Image>& d);
};

}  // namespace vx::engine
