/*
 * Derives a 32-bit seed by folding the clock's upper tick bits onto the lower ones.
 */
#include "core/WeightedRandomizer.h"

#include <chrono>

namespace VexScripts {

std::uint32_t RandomizerClockSeed() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
}

}  // namespace VexScripts
