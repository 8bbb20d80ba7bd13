/*
 * Finds cars on sale and keeps their locked flags in step with the save record. Init works out the
 * flags of the whole list on Awake, while UnlockCar changes one car and the record together.
 */
#include "shop/ShopLibrary.h"

#include <set>

#include "app/GameHandler.h"
#include "core/LoggingExtensions.h"

namespace Vexbrum {

namespace LE = VexScripts::LoggingExtensions;

VX_REGISTER(ShopLibrary)

void ShopLibrary::Describe(vx::engine::Describer<ShopLibrary>& d) { d.Field("cars", &ShopLibrary::cars); }

void ShopLibrary::Awake() { Init(); }

ShopItemAsset* ShopLibrary::GetCar(const std::string& carId) const {
    for (const auto& car : cars)
        if (car && car->ID() == carId) return car.get();
    return nullptr;
}

ShopItemAsset* ShopLibrary::GetCarOnIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(cars.size())) return nullptr;
    return cars[static_cast<std::size_t>(index)].get();
}

std::vector<ShopItemAsset*> ShopLibrary::GetUnlockedCars() const {
    std::vector<ShopItemAsset*> out;
    GameHandler* shell = GameHandler::Instance();
    if (!shell || !shell->playerData) return out;
    // Asks the record, not the locked flag: a car that is free on its asset but not unlocked in
    // the record is left out.
    for (const auto& car : cars)
        if (car && shell->PlayerData().IsCarUnlocked(car->ID())) out.push_back(car.get());
    return out;
}

void ShopLibrary::UnlockCar(const std::string& carId) {
    ShopItemAsset* car = GetCar(carId);
    if (!car) return;
    car->SetLocked(false);
    GameHandler* shell = GameHandler::Instance();
    // Without a save record the car stays unlocked in memory only.
    if (!shell || !shell->playerData) return;
    shell->PlayerData().UnlockCar(carId);
    shell->SavePlayerData();
}

void ShopLibrary::Init() {
    GameHandler* shell = GameHandler::Instance();
    std::set<std::string> seen;
    for (const auto& car : cars) {
        if (!car) continue;
        if (!seen.insert(car->ID()).second) LE::LogError(*this, "car '" + car->ID() + "' is on sale twice; the first is sold");
        const bool owned = shell && shell->playerData && shell->PlayerData().IsCarUnlocked(car->ID());
        // Starts from the asset's own value, since locked itself may hold an earlier result. Must
        // be bought and not owned gives locked; owned, or free on the asset, gives unlocked.
        car->SetLocked(car->LockedOnAsset() && !owned);
    }
}

}  // namespace Vexbrum
