#pragma once
// ArenaRandom: the one generator of the match's random choices (free garage, computer-driven
// car template, points of a points pickup, chase targets), seeded from the clock on first use;
// tests seed it to draw a fixed sequence.

#include <cstdint>
#include <random>

namespace Vexbrum {

class ArenaRandom {
public:
    static std::mt19937& Generator();
    static void Seed(std::uint32_t seed) { Generator().seed(seed); }
    // Uniform from `lo` up to but not including `hi`; `lo` when the range is empty.
    static int Range(int lo, int hi);
};

}  // namespace Vexbrum
