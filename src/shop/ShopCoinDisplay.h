#pragma once
// ShopCoinDisplay: the shop's coin counter. It shows the save record's balance when created
// and again on every "EventOnCoinsUpdated" while enabled.

#include "engine/Component.h"
#include "engine/ui/Text.h"

namespace Vexbrum {

class ShopCoinDisplay : public vx::engine::Component {
    VX_TYPE(ShopCoinDisplay, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::Text> coinDisplay;  // on the same object

    void SetCoinDisplay(int count);
    // Shows the current balance whatever the change is.
    void UpdateCoinDisplay(int change);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(vx::engine::Describer<ShopCoinDisplay>& d);
};

}  // namespace Vexbrum
