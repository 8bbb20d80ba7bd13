#pragma once
// ShopManager: the shop scene's controller. Leaving returns to the lobby at once; the car
// shop and the coin store are added here with their own issues.

#include "engine/Component.h"

namespace Vexbrum {

class ShopManager : public vx::engine::Component {
    VX_TYPE(ShopManager, vx::engine::Component)
public:
    void OnLeaveShop();
    static void Describe(vx::engine::Describer<ShopManager>& d);
};

}  // namespace Vexbrum
