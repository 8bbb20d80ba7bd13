#pragma once
// ShopItemAsset: one car on sale (assets/data/ShopItems/<id>.json): its id (the car template's
// and car data's id), the name shown, its price in coins and whether it must be bought.
// `locked` starts as written on the asset and is cleared in memory while the player owns the
// car (ShopLibrary::Init).

#include <cstdint>
#include <string>

#include "engine/DataAsset.h"

namespace Vexbrum {

class ShopItemAsset : public vx::engine::DataAsset {
    VX_TYPE(ShopItemAsset, vx::engine::DataAsset)
public:
    std::string id;
    std::string itemName;
    std::string description;  // not shown by the shop
    std::int32_t price = 0;   // coins
    bool locked = true;
    std::string sprite;            // picture of the car in the carousel
    vx::engine::Color displayColor{1, 1, 1, 1};  // tint of the picture (a plain block without one)

    const std::string& ID() const { return id; }
    const std::string& Name() const { return itemName; }
    const std::string& Description() const { return description; }
    std::int32_t Price() const { return price; }
    bool Locked() const { return locked; }
    void SetLocked(bool l) { locked = l; }
    // As written on the asset: whether the car must be bought at all.
    bool LockedOnAsset() const { return lockedOnAsset_; }

    void OnEnable() override { lockedOnAsset_ = locked; }

    static void Describe(vx::engine::Describer<ShopItemAsset>& d);

private:
    bool lockedOnAsset_ = true;
};

}  // namespace Vexbrum
