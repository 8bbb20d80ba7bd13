#pragma once
// UISliderTabViewContentController: all pages side by side in a strip that slides to the
// chosen page. Interface positions are the rectangles' anchoredPosition: page i sits at the
// left inset width * i of the container, and sliding to it moves the container's x to minus
// that inset. A slide blends from where the container is towards the target over
// sliderTransitionDuration seconds and always ends exactly on the target. Choosing the page
// already chosen does nothing; choosing another during a slide starts from where it is. A page
// chosen while the switcher is inactive is put in view at once, without a slide.

#include "engine/Math.h"
#include "shop/UITabViewContentController.h"

namespace Vexbrum {

class UISliderTabViewContentController : public UITabViewContentController {
    VX_TYPE(UISliderTabViewContentController, UITabViewContentController)
public:
    float sliderTransitionDuration = 0.3f;  // seconds

    void InitializeContentView(float width, float height) override;
    void OnTabViewSelected(UITabView* page) override;
    void Awake() override;

    bool IsSliding() const { return slide_.IsRunning(); }
    // The container's position, as slides move it.
    vx::engine::Vector2 ContainerPosition() const;
    // Where a page's left edge sits in the container.
    static float PageInset(const UITabView& page);

    static void Describe(vx::engine::Describer<UISliderTabViewContentController>& d);

private:
    vx::engine::Routine SlideTo(vx::engine::Vector2 target);
    void SetContainerPosition(vx::engine::Vector2 p);
    vx::engine::RoutineHandle slide_;
    vx::engine::Wait::EndOfFrame interval_;
};

}  // namespace Vexbrum
