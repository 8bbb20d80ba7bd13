#pragma once
// ScreenShakeProfile: one named way of shaking the view, set on the match scene.

#include <string>

#include "engine/FieldCodec.h"

namespace Vexbrum {

struct ScreenShakeProfile {
    VX_RECORD(ScreenShakeProfile)
public:
    std::string ID;             // the name the camera's triggers look up (exact match)
    float ShakeDuration = 0.3f; // seconds
    float ShakeAmount = 0.2f;   // largest offset, in the shake object's local units
    float ShakeInterval = 0;    // seconds between two offsets; 0: every frame

    static void Describe(vx::engine::Describer<ScreenShakeProfile>& d);
};

}  // namespace Vexbrum
