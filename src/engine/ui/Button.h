#pragma once
// Button: raises onClick when clicked while interactable.

#include "engine/Event.h"
#include "engine/ui/Selectable.h"

namespace vx::engine {

class Button : public Selectable {
    VX_TYPE(Button, Selectable)
public:
    Event<> onClick;
    void OnPointerClick() override;
    static void Describe(Describer<Button>& d);
};

}  // namespace vx::engine
