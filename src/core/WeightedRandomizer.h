#pragma once
// WeightedRandomizer<T>: picks one entry of a map from entry to integer weight, each entry with
// the chance weight / total. Entries of weight 0 are never picked while the total is above 0;
// when every weight is 0 the heaviest entry of the sorted list (the last one) comes out.
//
// The randomizer reads the caller's map on every TakeOne and does not copy it: the map must
// outlive the randomizer (From refuses a temporary).
//
// All randomizers of one entry type share one generator, seeded from the clock when the first
// of them is made; tests seed it with SetSeed to draw a fixed sequence.

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace VexScripts {

// A seed from the clock, for the randomizers' shared generators.
std::uint32_t RandomizerClockSeed();

// The generator shared by the randomizers of entry type T (whatever their map type), made and
// seeded on first use.
template <class T>
std::mt19937& WeightedRandomizerGenerator() {
    static std::mt19937 generator(RandomizerClockSeed());
    return generator;
}

template <class T, class Map = std::map<T, int>>
class WeightedRandomizer {
public:
    static WeightedRandomizer From(const Map& weights) { return WeightedRandomizer(weights); }
    static WeightedRandomizer From(const Map&& weights) = delete;  // would dangle

    // One entry, drawn as described above. On an empty map: logs an error and returns T{},
    // where an unchecked walk would read past the end. A negative weight counts as 0.
    T TakeOne() const {
        const std::vector<std::pair<T, int>> sorted = Sort(*weights_);
        if (sorted.empty()) {
            vx::engine::Debug::LogError("WeightedRandomizer: TakeOne on an empty table; returning a default entry");
            return T{};
        }
        std::int64_t total = 0;  // 64-bit: many large 32-bit weights must not overflow
        for (const auto& [entry, weight] : sorted) total += std::max(weight, 0);
        std::int64_t roll = 0;
        if (total > 0) roll = std::uniform_int_distribution<std::int64_t>(0, total - 1)(Generator());
        for (const auto& [entry, weight] : sorted) {
            const std::int64_t w = std::max(weight, 0);
            if (roll < w) return entry;
            roll -= w;
        }
        return sorted.back().first;
    }

    // The map's (entry, weight) pairs in ascending order of weight; equal weights keep the
    // map's iteration order.
    static std::vector<std::pair<T, int>> Sort(const Map& weights) {
        std::vector<std::pair<T, int>> pairs(weights.begin(), weights.end());
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        return pairs;
    }

    // Reseeds the generator shared by every randomizer of entry type T.
    static void SetSeed(std::uint32_t seed) { Generator().seed(seed); }

private:
    explicit WeightedRandomizer(const Map& weights) : weights_(&weights) { Generator(); }

    static std::mt19937& Generator() { return WeightedRandomizerGenerator<T>(); }

    const Map* weights_;
};

}  // namespace VexScripts
