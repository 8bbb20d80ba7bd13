#pragma once
// CoinPackageContent: a package of coins (assets/data/IAP/<package>.json).

#include <cstdint>

#include "shop/IAPContent.h"

namespace VexScripts::IAP {

class CoinPackageContent : public IAPContent {
    VX_TYPE(CoinPackageContent, IAPContent)
public:
    std::int32_t coinAmount = 0;

    // Adds coinAmount to the save record's coins, saves it and broadcasts EventOnCoinsUpdated
    // with +coinAmount.
    void Award() override;
    bool IsValid(std::string& error) const override;

    static void Describe(vx::engine::Describer<CoinPackageContent>& d);
};

}  // namespace VexScripts::IAP
