/*
 * Computes a number's offset, scale and opacity as pure functions of clip time, all through the
 * same clamped fraction of the duration.
 */
#include "presentation/PopUpClip.h"

#include <algorithm>

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(PopUpClip)

void PopUpClip::Describe(Describer<PopUpClip>& d) {
    d.Field("name", &PopUpClip::name);
    d.Field("duration", &PopUpClip::duration).Min(0.01);
    d.Field("move", &PopUpClip::move);
    d.Field("startScale", &PopUpClip::startScale).Min(0);
    d.Field("peakScale", &PopUpClip::peakScale).Min(0);
    d.Field("peakTime", &PopUpClip::peakTime).Range(0, 1);
    d.Field("endScale", &PopUpClip::endScale).Min(0);
    d.Field("fadeFrom", &PopUpClip::fadeFrom).Range(0, 1);
}

namespace {
// A duration of zero or less counts as already finished, which avoids a division by zero.
float Progress(float t, float duration) { return duration > 0 ? std::clamp(t / duration, 0.0f, 1.0f) : 1.0f; }
}  // namespace

Vector2 PopUpClip::OffsetAt(float t) const {
    const float p = Progress(t, duration);
    // Fast at first, slow at the end: halfway through, 1 - 0.5 * 0.5 = 0.75 of the move is done.
    const float eased = 1 - (1 - p) * (1 - p);
    return move * eased;
}

float PopUpClip::ScaleAt(float t) const {
    const float p = Progress(t, duration);
    if (peakTime > 0 && p < peakTime) return math::Lerp(startScale, peakScale, p / peakTime);
    // A peak at the very end leaves no shrinking part, and 1 - peakTime below would be zero.
    if (peakTime >= 1) return peakScale;
    return math::Lerp(peakScale, endScale, (p - peakTime) / (1 - peakTime));
}

float PopUpClip::AlphaAt(float t) const {
    const float p = Progress(t, duration);
    if (p <= fadeFrom || fadeFrom >= 1) return 1;
    // With fadeFrom 0.6, p = 0.8 gives 1 - 0.2 / 0.4 = 0.5.
    return 1 - (p - fadeFrom) / (1 - fadeFrom);
}

}  // namespace Vexbrum
