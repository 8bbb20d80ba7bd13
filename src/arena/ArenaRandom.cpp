/*
 * Draws the match's random integers from one shared generator.
 */
#include "arena/ArenaRandom.h"

#include "core/WeightedRandomizer.h"

namespace Vexbrum {

std::mt19937& ArenaRandom::Generator() {
    static std::mt19937 generator(VexScripts::RandomizerClockSeed());
    return generator;
}

int ArenaRandom::Range(int lo, int hi) {
    if (hi <= lo + 1) return lo;
    // The distribution includes both ends, hence hi - 1: Range(0, 3) gives 0, 1 or 2.
    return std::uniform_int_distribution<int>(lo, hi - 1)(Generator());
}

}  // namespace Vexbrum
