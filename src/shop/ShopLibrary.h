#pragma once
// ShopLibrary: the cars on sale in the shop scene, in display order, and which of them the
// player owns (from the save record).

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "shop/ShopItemAsset.h"

namespace Vexbrum {

class ShopLibrary : public vx::engine::Component {
    VX_TYPE(ShopLibrary, vx::engine::Component)
public:
    std::vector<std::shared_ptr<ShopItemAsset>> cars;

    // The first car with that id (exact comparison), or nullptr.
    ShopItemAsset* GetCar(const std::string& carId) const;
    // nullptr when the index is outside the list.
    ShopItemAsset* GetCarOnIndex(int index) const;
    // The cars the save record owns, in list order.
    std::vector<ShopItemAsset*> GetUnlockedCars() const;
    // Clears the car's `locked`, adds its id to the save record and saves it. Callers that
    // also change the coins change them first, so one write carries both.
    void UnlockCar(const std::string& carId);
    // Each car is locked exactly when its asset says it must be bought and the save record
    // does not own it (so a reset in the settings locks bought cars again). A car named twice
    // is logged: only the first is sold.
    void Init();

    void Awake() override;

    static void Describe(vx::engine::Describer<ShopLibrary>& d);
};

}  // namespace Vexbrum
