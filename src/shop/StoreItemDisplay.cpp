/*
 * Shows one package's name, picture and price, and sends its product id to the onBuyItem listeners
 * when pressed.
 */
#include "shop/StoreItemDisplay.h"

namespace Vexbrum {

VX_REGISTER(StoreItemDisplay)

void StoreItemDisplay::Describe(vx::engine::Describer<StoreItemDisplay>& d) {
    d.Field("id", &StoreItemDisplay::id);
    d.Field("nameText", &StoreItemDisplay::nameText);
    d.Field("displayImage", &StoreItemDisplay::displayImage);
    d.Field("priceText", &StoreItemDisplay::priceText);
    d.Field("onBuyItem", &StoreItemDisplay::onBuyItem);
    d.Method("OnItemPressed", &StoreItemDisplay::OnItemPressed);
}

void StoreItemDisplay::Initialize(const VexScripts::IAP::IAPItem& item) {
    // Overwritten each time a pooled entry is reused, so a press names the package shown now.
    // Initialize must therefore run before the first press.
    id = item.ItemID();
    if (vx::engine::Text* t = nameText.Get()) t->SetText(item.Name());
    if (vx::engine::Image* i = displayImage.Get()) i->sprite = item.Image();
    if (vx::engine::Text* t = priceText.Get()) t->SetText(item.PriceString());
}

void StoreItemDisplay::OnItemPressed() { onBuyItem.Invoke(id); }

}  // namespace Vexbrum
