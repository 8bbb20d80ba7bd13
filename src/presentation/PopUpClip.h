#pragma once
// PopUpClip: one way a popped number moves: it rises by `move`, swells to peakScale and shrinks
// to endScale, and fades out over the last part of its life.

#include <string>

#include "engine/FieldCodec.h"
#include "engine/Math.h"

namespace Vexbrum {

struct PopUpClip {
    VX_RECORD(PopUpClip)
public:
    std::string name;
    float duration = 1;                   // seconds
    vx::engine::Vector2 move{0, 60};      // canvas units over the clip (ease-out)
    float startScale = 0.5f;
    float peakScale = 1.3f;
    float peakTime = 0.2f;                // fraction of the clip at which peakScale is reached
    float endScale = 1;
    float fadeFrom = 0.6f;                // fraction of the clip after which it fades to clear

    // Offset, scale and opacity at `t` seconds into the clip (held at the end after duration).
    vx::engine::Vector2 OffsetAt(float t) const;
    float ScaleAt(float t) const;
    float AlphaAt(float t) const;

    static void Describe(vx::engine::Describer<PopUpClip>& d);
};

}  // namespace Vexbrum
