#pragma once
// SaveAsset: the player's save record (coins, best score, owned cars), stored as the JSON
// file <data dir>/VexSave.sav with the members filename, coins, score, unlockedCars in that
// order. Values change in memory; GameHandler::SavePlayerData writes them.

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

    std::int32_t Coins() const { return coins; }
    void SetCoins(std::int32_t c) { coins = c; }
    double TopScore() const { return score; }
    void SetTopScore(double s) { score = s; }

    // Exact, case-sensitive.
    bool IsCarUnlocked(const std::string& carId) const;
    // Appends the id when not yet owned; writes nothing.
    void UnlockCar(const std::string& carId);
    // Coins 0, score 0, only the default car owned; then Save with `context` running it.
    void Reset(vx::engine::Component& context);

    static void Describe(vx::engine::Describer<SaveAsset>& d);
};

}  // namespace Vexbrum
