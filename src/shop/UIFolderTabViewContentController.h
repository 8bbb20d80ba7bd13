#pragma once
// UIFolderTabViewContentController: one page visible at a time; choosing a page hides the
// one shown and shows the chosen one.

#include "shop/UITabViewContentController.h"

namespace Vexbrum {

class UIFolderTabViewContentController : public UITabViewContentController {
    VX_TYPE(UIFolderTabViewContentController, UITabViewContentController)
public:
    vx::engine::Ref<UITabView> currentTabViewSelected;
    void OnTabViewSelected(UITabView* page) override;
    static void Describe(vx::engine::Describer<UIFolderTabViewContentController>& d);
};

}  // namespace Vexbrum
