/*
 * Registers the asset type and binds its data fields by name; lockedOnAsset_ is not bound, because
 * OnEnable copies it from locked.
 */
#include "shop/ShopItemAsset.h"

namespace Vexbrum {

VX_REGISTER(ShopItemAsset)

void ShopItemAsset::Describe(vx::engine::Describer<ShopItemAsset>& d) {
    d.Field("id", &ShopItemAsset::id);
    d.Field("itemName", &ShopItemAsset::itemName);
    d.Field("description", &ShopItemAsset::description);
    d.Field("price", &ShopItemAsset::price).Min(0);
    d.Field("locked", &ShopItemAsset::locked);
    d.Field("sprite", &ShopItemAsset::sprite);
    d.Field("displayColor", &ShopItemAsset::displayColor);
}

}  // namespace Vexbrum
