#pragma once
// PseudoRandomBoolean: a chance that grows after every miss and falls back after a hit, so long
// runs of misses become unlikely. Converting it to bool draws once:
//   hit  (r < current, r uniform in [0, 1]): current = base, iteration = 0;
//   miss: current += (1 - current) * base, iteration + 1.
// With base 0.2 the chance is 0.36 after one miss and 0.488 after two; with base 0 it never hits.
//
// All instances share one generator, seeded from the clock on first use; SetSeed fixes it.

#include <cstdint>
#include <random>

namespace VexScripts {

class PseudoRandomBoolean {
public:
    // `probability` is the base and first chance, clamped into [0, 1].
    explicit PseudoRandomBoolean(float probability);

    // Draws once and updates the chance (see above).
    explicit operator bool();

    float GetBaseProbability() const { return baseProbability_; }
    // Sets base and current chance (clamped into [0, 1]) and clears the miss count.
    void SetBaseProbability(float probability);

    float GetCurrentProbability() const { return currentProbability_; }
    // Misses since the last hit, reset or change of the base chance.
    int GetIterationCount() const { return iteration_; }
    // Current chance back to the base chance, miss count 0.
    void Reset();

    static void SetSeed(std::uint32_t seed);

private:
    static std::mt19937& Generator();

    float baseProbability_ = 0;
    float currentProbability_ = 0;
    int iteration_ = 0;
};

}  // namespace VexScripts
