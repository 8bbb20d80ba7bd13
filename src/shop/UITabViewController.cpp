/*
 * Hands the size of its own rectangle, cached in Awake, to the content controller once in Start.
 */
#include "shop/UITabViewController.h"

#include "core/LoggingExtensions.h"
#include "engine/GameObject.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(UITabViewController)

void UITabViewController::Describe(Describer<UITabViewController>& d) {
    d.Field("contentController", &UITabViewController::contentController);
}

void UITabViewController::Awake() { myTransform.Reset(GetComponent<RectTransform>()); }

void UITabViewController::Start() {
    UITabViewContentController* content = contentController.Get();
    RectTransform* rect = myTransform.Get();
    // Without either reference the pages keep the layout they came with; only the error is logged.
    if (!content || !rect) {
        VexScripts::LoggingExtensions::LogError(*this, "needs a content controller and a RectTransform");
        return;
    }
    // Read a single time, so a later change of the rectangle is not passed on from here.
    const Vector2 size = rect->size();
    content->InitializeContentView(size.x, size.y);
}

}  // namespace Vexbrum
