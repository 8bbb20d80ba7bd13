#pragma once
// FlavorTextsAsset: the tips shown on the loading screen. GetRandomFlavorText never gives the
// same tip twice in a row when there are two or more (and so, after loading, never the one at
// index 0 first); with one tip it always gives that one, with none an empty text.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/DataAsset.h"

namespace Vexbrum {

class FlavorTextsAsset : public vx::engine::DataAsset {
    VX_TYPE(FlavorTextsAsset, vx::engine::DataAsset)
public:
    FlavorTextsAsset();

    std::vector<std::string> flavorText;
    int lastRandomedIndex = 0;  // not saved with the asset: 0 whenever it is loaded

    std::string GetRandomFlavorText();
    void Seed(std::uint32_t seed) { rng_.seed(seed); }

    static void Describe(vx::engine::Describer<FlavorTextsAsset>& d);

private:
    std::mt19937 rng_;
};

}  // namespace Vexbrum
