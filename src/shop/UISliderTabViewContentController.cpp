/*
 * Lays the pages out in a row and brings the chosen one into view by moving the container instead
 * of toggling pages. InitializeContentView must have placed the pages first, because
 * OnTabViewSelected derives its target from their rectangles through PageInset. The move is then
 * made by the SlideTo routine, or in one step when the component is inactive.
 */
#include "shop/UISliderTabViewContentController.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(UISliderTabViewContentController)

void UISliderTabViewContentController::Describe(Describer<UISliderTabViewContentController>& d) {
    d.Field("sliderTransitionDuration", &UISliderTabViewContentController::sliderTransitionDuration).Min(0);
}

void UISliderTabViewContentController::Awake() {
    UITabViewContentController::Awake();
    interval_ = Wait::EndOfFrame();
}

Vector2 UISliderTabViewContentController::ContainerPosition() const {
    if (const RectTransform* r = myTransform.Get()) return r->anchoredPosition;
    const Vector3 p = transform().localPosition;
    return {p.x, p.y};
}

void UISliderTabViewContentController::SetContainerPosition(Vector2 p) {
    if (RectTransform* r = myTransform.Get()) r->anchoredPosition = p;
    transform().localPosition = Vector3(p.x, p.y, transform().localPosition.z);
}

// Undoes the pivot offset that InitializeContentView adds. With width 400 and pivot 0.5, page 2
// has x = 800 + 200, and 1000 - 0.5 * 400 gives back 800, so the container slides to -800.
float UISliderTabViewContentController::PageInset(const UITabView& page) {
    const RectTransform* r = page.RectTransform();
    if (!r) return page.transform().localPosition.x;
    return r->anchoredPosition.x - r->pivot.x * r->sizeDelta.x;
}

void UISliderTabViewContentController::InitializeContentView(float width, float height) {
    const std::size_t n = tabViews.size();
    if (n == 0) return;
    // The strip: n pages wide, its left edge at the container's origin.
    if (RectTransform* r = myTransform.Get()) r->SetSizeWithCurrentAnchors(width * static_cast<float>(n), height);
    SetContainerPosition({0, 0});
    for (std::size_t i = 0; i < n; ++i) {
        UITabView* page = tabViews[i].Get();
        RectTransform* r = page ? page->RectTransform() : nullptr;
        // A skipped page still uses up its index, so its slot stays empty and later pages keep
        // their insets.
        if (!r) continue;
        // Anchored to the container's left edge at inset width * i, width wide, height high.
        r->anchorMin.x = r->anchorMax.x = 0;
        r->sizeDelta.x = width;
        r->anchoredPosition.x = width * static_cast<float>(i) + r->pivot.x * width;
        r->SetSizeWithCurrentAnchors(width, height);
    }
}

void UISliderTabViewContentController::OnTabViewSelected(UITabView* page) {
    // Compared before the base call below, which overwrites currentSelectedTabView.
    if (!page || currentSelectedTabView.Get() == page) return;
    UITabViewContentController::OnTabViewSelected(page);
    // The old slide has to end before the position is read, or two routines would both move the
    // container.
    slide_.Stop();
    const Vector2 start = ContainerPosition();
    const Vector2 target{-PageInset(*page), start.y};
    // An inactive switcher runs no routines, and nobody sees its strip: it is put on the page at once.
    if (!IsActiveAndEnabled()) SetContainerPosition(target);
    else slide_ = StartRoutine(SlideTo(target));
}

Routine UISliderTabViewContentController::SlideTo(Vector2 target) {
    const Vector2 start = ContainerPosition();
    double elapsed = 0;
    // A duration of 0 skips the loop, which avoids the division and jumps straight to the target.
    // With 0.3 seconds, an elapsed 0.15 gives t = 0.5, halfway.
    while (elapsed < sliderTransitionDuration) {
        const float t = static_cast<float>(elapsed / sliderTransitionDuration);
        SetContainerPosition(start + (target - start) * t);
        co_await interval_;
        elapsed += Time::deltaTime();
    }
    // The last blend inside the loop falls short of the target, since the loop ends once elapsed
    // reaches the duration.
    SetContainerPosition(target);
}

}  // namespace Vexbrum
