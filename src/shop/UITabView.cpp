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

void UITabView::SetActive(bool active) {
    if (GameObject* go = myGameObject.Get()) go->SetActive(active);
}

}  // namespace Vexbrum
