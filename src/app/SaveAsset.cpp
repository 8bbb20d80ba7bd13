#include "app/SaveAsset.h"

#include <algorithm>

#include "app/DefaultKeys.h"

namespace Vexbrum {

VX_REGISTER(SaveAsset)

void SaveAsset::Describe(vx::engine::Describer<SaveAsset>& d) {
    d.Field("coins", &SaveAsset::coins);
    d.Field("score", &SaveAsset::score);
    d.Field("unlockedCars", &SaveAsset::unlockedCars);
}

bool SaveAsset::IsCarUnlocked(const std::string& carId) const {
    return std::find(unlockedCars.begin(), unlockedCars.end(), carId) != unlockedCars.end();
}

void SaveAsset::UnlockCar(const std::string& carId) {
    if (!IsCarUnlocked(carId)) unlockedCars.push_back(carId);
}

void SaveAsset::Reset(vx::engine::Component& context) {
    coins = 0;
    score = 0;
    unlockedCars = {DefaultKeys::CarID};
    Save(context);
}

}  // namespace Vexbrum
