#include "core/PseudoRandomBoolean.h"

#include <algorithm>
#include <cmath>

#include "core/WeightedRandomizer.h"

namespace VexScripts {

PseudoRandomBoolean::PseudoRandomBoolean(float probability) { SetBaseProbability(probability); }

PseudoRandomBoolean::operator bool() {
    // Both ends included: the upper bound of uniform_real_distribution is open.
    const float r = std::uniform_real_distribution<float>(0.0f, std::nextafter(1.0f, 2.0f))(Generator());
    if (r < currentProbability_) {
        currentProbability_ = baseProbability_;
        iteration_ = 0;
        return true;
    }
    currentProbability_ += (1.0f - currentProbability_) * baseProbability_;
    ++iteration_;
    return false;
}

void PseudoRandomBoolean::SetBaseProbability(float probability) {
    // NaN and out-of-range values would make the chance meaningless; keep it a probability.
    baseProbability_ = std::isnan(probability) ? 0.0f : std::clamp(probability, 0.0f, 1.0f);
    Reset();
}

void PseudoRandomBoolean::Reset() {
    currentProbability_ = baseProbability_;
    iteration_ = 0;
}

void PseudoRandomBoolean::SetSeed(std::uint32_t seed) { Generator().seed(seed); }

std::mt19937& PseudoRandomBoolean::Generator() {
    static std::mt19937 generator(RandomizerClockSeed());
    return generator;
}

}  // namespace VexScripts
