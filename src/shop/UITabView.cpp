#include "shop/UITabView.h"

#include "engine/GameObject.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(UITabView)

void UITabView::Describe(Describer<UITabView>& d) {
    d.Method("TabSelected", &UITabView::TabSelected);
    d.Method("SetActive", &UITabView::SetActive);
}

void UITabView::Awake() {
    myGameObject.Reset(&gameObject());
    myTransform.Reset(GetComponent<vx::engine::RectTransform>());
}

void UITabView::TabSelected() { OnTabViewSelected.Invoke(this); }

// A page that starts hidden has not woken yet (Awake runs once its object is active): its own
// object and rectangle are read from the component then.
void UITabView::SetActive(bool active) {
    GameObject* go = myGameObject.Get();
    (go ? go : &gameObject())->SetActive(active);
}

vx::engine::RectTransform* UITabView::RectTransform() const {
    if (auto* r = myTransform.Get()) return r;
    return GetComponent<vx::engine::RectTransform>();
}

}  // namespace Vexbrum
