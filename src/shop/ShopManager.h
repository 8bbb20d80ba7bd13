#pragma once
// ShopManager: the shop scene's controller. When the scene starts it opens its first page
// (openingTab, the car shop); leaving returns to the lobby at once.

#include "engine/Component.h"
#include "shop/UITabView.h"

namespace Vexbrum {

class ShopManager : public vx::engine::Component {
    VX_TYPE(ShopManager, vx::engine::Component)
public:
    vx::engine::Ref<UITabView> openingTab;  // may be absent

    void OnLeaveShop();
    void Start() override;
    static void Describe(vx::engine::Describer<ShopManager>& d);
};

}  // namespace Vexbrum
