#pragma once
// UITabViewContentController: the base of the page switchers, on the container of the pages.
// While enabled it listens to every page's OnTabViewSelected; the base records the chosen
// page only.

#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/RectTransform.h"
#include "shop/UITabView.h"

namespace Vexbrum {

class UITabViewContentController : public vx::engine::Component {
    VX_TYPE(UITabViewContentController, vx::engine::Component)
public:
    std::vector<vx::engine::Ref<UITabView>> tabViews;  // the pages, in order
    vx::engine::Ref<UITabView> currentSelectedTabView;

    // Page size in the container's units; the base does nothing.
    virtual void InitializeContentView(float width, float height);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    virtual void OnTabViewSelected(UITabView* page);

    vx::engine::RectTransform* ContainerRect() const { return myTransform.Get(); }

    static void Describe(vx::engine::Describer<UITabViewContentController>& d);

protected:
    vx::engine::Ref<vx::engine::RectTransform> myTransform;

private:
    std::vector<std::pair<vx::engine::Ref<UITabView>, int>> listening_;
};

}  // namespace Vexbrum
