#pragma once
// StoreItemDisplay: one entry of the coin store: the package's name, picture and price, and a
// buy button that raises onBuyItem with the product id.

#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "shop/IAPItem.h"

namespace Vexbrum {

class StoreItemDisplay : public vx::engine::Component {
    VX_TYPE(StoreItemDisplay, vx::engine::Component)
public:
    std::string id;
    vx::engine::Ref<vx::engine::Text> nameText;       // may be absent
    vx::engine::Ref<vx::engine::Image> displayImage;  // may be absent
    vx::engine::Ref<vx::engine::Text> priceText;      // may be absent
    vx::engine::Event<std::string> onBuyItem;

    // Shows the item: its id, localised title, picture and localised price.
    void Initialize(const VexScripts::IAP::IAPItem& item);
    // The buy button.
    void OnItemPressed();

    static void Describe(vx::engine::Describer<StoreItemDisplay>& d);
};

}  // namespace Vexbrum
