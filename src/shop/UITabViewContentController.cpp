/*
 * Routes the choice event of the listed pages into one virtual handler, OnTabViewSelected, which
 * derived switchers extend. OnEnable subscribes and OnDisable undoes exactly those subscriptions,
 * with listening_ as the record between them.
 */
#include "shop/UITabViewContentController.h"

#include "engine/GameObject.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(UITabViewContentController)

void UITabViewContentController::Describe(Describer<UITabViewContentController>& d) {
    d.Field("tabViews", &UITabViewContentController::tabViews);
    d.Field("currentSelectedTabView", &UITabViewContentController::currentSelectedTabView).InspectOnly();
}

void UITabViewContentController::InitializeContentView(float, float) {}

void UITabViewContentController::Awake() { myTransform.Reset(GetComponent<RectTransform>()); }

void UITabViewContentController::OnEnable() {
    Ref<UITabViewContentController> self(this);
    for (auto& page : tabViews) {
        UITabView* p = page.Get();
        if (!p) continue;
        // The listener holds a Ref and checks it on each event, so it does not rely on a raw
        // pointer to this switcher.
        const int id = p->OnTabViewSelected.AddListener([self](UITabView* chosen) {
            if (auto* s = self.Get()) s->OnTabViewSelected(chosen);
        });
        // The page is stored with its id, so OnDisable finds the right pages even if tabViews has
        // changed since.
        listening_.emplace_back(page, id);
    }
}

void UITabViewContentController::OnDisable() {
    for (auto& [page, id] : listening_)
        if (UITabView* p = page.Get()) p->OnTabViewSelected.RemoveListener(id);
    listening_.clear();
}

void UITabViewContentController::OnTabViewSelected(UITabView* page) { currentSelectedTabView.Reset(page); }

}  // namespace Vexbrum
