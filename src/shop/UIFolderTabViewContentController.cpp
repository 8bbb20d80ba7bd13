/*
 * Lets one page replace another: the base records the choice, then the page shown before is
 * deactivated and the chosen one activated.
 */
#include "shop/UIFolderTabViewContentController.h"

namespace Vexbrum {

VX_REGISTER(UIFolderTabViewContentController)

void UIFolderTabViewContentController::Describe(vx::engine::Describer<UIFolderTabViewContentController>& d) {
    d.Field("currentTabViewSelected", &UIFolderTabViewContentController::currentTabViewSelected).InspectOnly();
}

void UIFolderTabViewContentController::OnTabViewSelected(UITabView* page) {
    UITabViewContentController::OnTabViewSelected(page);
    // Hiding comes before showing, so choosing the page already shown leaves it visible. A null
    // page only hides the current one.
    if (UITabView* shown = currentTabViewSelected.Get()) shown->SetActive(false);
    if (page) page->SetActive(true);
    currentTabViewSelected.Reset(page);
}

}  // namespace Vexbrum
