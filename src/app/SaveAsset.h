#pragma once
// SaveAsset: the player's save record (coins, best score, owned cars), stored as the JSON
// file <data dir>/VexSave.sav with the members filename, coins, score, unlockedCars in that
// order, then grantedTransactions once a store purchase was granted. Values change in memory;
// GameHandler::SavePlayerData writes them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/VexScriptableObject.h"

namespace Vexbrum {

class SaveAsset : public VexScripts::VexScriptableObject {
    VX_TYPE(SaveAsset, VexScripts::VexScriptableObject)
public:
    std::int32_t coins = 0;
    double score = 0;  // best match score so far
    std::vector<std::string> unlockedCars;  // in the order they were obtained
    // Store transaction ids whose content was granted. Kept in this record so that a grant and
    // the note of its transaction reach the disk in one write: a purchase the store delivers
    // again grants nothing. Kept across Reset; left out of the file while empty.
    std::vector<std::string> grantedTransactions;

    std::int32_t Coins() const { return coins; }
    void SetCoins(std::int32_t c) { coins = c; }
    double TopScore() const { return score; }
    void SetTopScore(double s) { score = s; }

    // Exact, case-sensitive.
    bool IsCarUnlocked(const std::string& carId) const;
    // Appends the id when not yet owned; writes nothing.
    void UnlockCar(const std::string& carId);
    bool HasGrantedTransaction(const std::string& transactionId) const;
    // Notes the id (once); writes nothing.
    void AddGrantedTransaction(const std::string& transactionId);
    // Coins 0, score 0, only the default car owned; then Save with `context` running it.
    void Reset(vx::engine::Component& context);

    std::string ToJsonString() const override;

    static void Describe(vx::engine::Describer<SaveAsset>& d);
};

}  // namespace Vexbrum
