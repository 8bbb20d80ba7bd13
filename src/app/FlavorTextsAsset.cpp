/*
 * Picks a random tip and remembers its index so that the next pick can avoid it. The generator is
 * seeded from the system's random device on construction; Seed replaces that with a repeatable
 * sequence.
 */
#include "app/FlavorTextsAsset.h"

#include "core/LoggingExtensions.h"

namespace Vexbrum {

VX_REGISTER(FlavorTextsAsset)

void FlavorTextsAsset::Describe(vx::engine::Describer<FlavorTextsAsset>& d) {
    d.Field("flavorText", &FlavorTextsAsset::flavorText);
    d.Field("lastRandomedIndex", &FlavorTextsAsset::lastRandomedIndex).InspectOnly();
}

FlavorTextsAsset::FlavorTextsAsset() : rng_(std::random_device{}()) {}

std::string FlavorTextsAsset::GetRandomFlavorText() {
    const int n = static_cast<int>(flavorText.size());
    if (n == 0) {
        VexScripts::LoggingExtensions::LogWarning(*this, "no tips to show");
        return {};
    }
    // Both bounds are included. With three tips and last index 1, a draw of 1 is thrown away and
    // repeated until it gives 0 or 2. The n > 1 test is essential: with a single tip the loop
    // would never end.
    std::uniform_int_distribution<int> pick(0, n - 1);
    int index = pick(rng_);
    while (n > 1 && index == lastRandomedIndex) index = pick(rng_);
    lastRandomedIndex = index;
    return flavorText[static_cast<std::size_t>(index)];
}

}  // namespace Vexbrum
