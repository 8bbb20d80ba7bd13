#pragma once
// FloatExtensions: value helpers. Clamp gives minValue when value is below it, else maxValue
// when value is above that, else value: with crossed bounds the lower bound wins.

namespace VexScripts::FloatExtensions {

constexpr float Clamp(float value, float minValue, float maxValue) {
    if (value < minValue) return minValue;
    if (value > maxValue) return maxValue;
    return value;
}

}  // namespace VexScripts::FloatExtensions
