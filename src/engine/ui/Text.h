#pragma once
// Text: a line or block of text drawn in its rectangle.

#include <string>

#include "engine/ui/Graphic.h"

namespace vx::engine {

class Text : public Graphic {
    VX_TYPE(Text, Graphic)
public:
    Text() { raycastTarget = false; }
    std::string text;
    int fontSize = 24;
    enum class Alignment { Left = 0, Center = 1, Right = 2 };
    Alignment alignment = Alignment::Center;
    void SetText(std::string t) { text = std::move(t); }
    static void Describe(Describer<Text>& d);
};

}  // namespace vx::engine
