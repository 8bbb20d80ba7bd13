/*
 * Keeps the player's progress: coins, score, unlocked cars and the ids of granted transactions.
 * Both lists are searched from the start and added to only through a membership test, so these
 * methods never add an id twice.
 */
#include "app/SaveAsset.h"

#include <algorithm>

#include "app/DefaultKeys.h"

namespace Vexbrum {

VX_REGISTER(SaveAsset)

void SaveAsset::Describe(vx::engine::Describer<SaveAsset>& d) {
    d.Field("coins", &SaveAsset::coins);
    d.Field("score", &SaveAsset::score);
    d.Field("unlockedCars", &SaveAsset::unlockedCars);
    d.Field("grantedTransactions", &SaveAsset::grantedTransactions);
}

std::string SaveAsset::ToJsonString() const {
    vx::engine::Json j = WriteFields(GetType(), static_cast<const Object*>(this), vx::engine::DefaultSaveContext());
    // An empty list is left out of the text altogether, so the key appears only once a transaction
    // has been recorded.
    if (grantedTransactions.empty()) j.erase("grantedTransactions");
    return j.dump();
}

bool SaveAsset::HasGrantedTransaction(const std::string& transactionId) const {
    return std::find(grantedTransactions.begin(), grantedTransactions.end(), transactionId) !=
           grantedTransactions.end();
}

void SaveAsset::AddGrantedTransaction(const std::string& transactionId) {
    if (!HasGrantedTransaction(transactionId)) grantedTransactions.push_back(transactionId);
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
    // Replaces the whole list, leaving just the default car. The granted transaction ids are not
    // touched, so those recorded before a reset still count as granted.
    unlockedCars = {DefaultKeys::CarID};
    // Saved at once, so the reset values do not wait for the next regular save.
    Save(context);
}

}  // namespace Vexbrum
