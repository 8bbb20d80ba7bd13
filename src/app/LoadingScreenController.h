#pragma once
// LoadingScreenController: the loading canvas's overlay fades and rotating tips.
//
// FadeIn: overlay from transparentColor to originalColor over fadeTime, then tips start.
// FadeOut: tips stop, the tip text turns transparentColor at once, overlay fades back.
// Fade sets the blend of each frame and waits for the frame's end; it ends on the last blend
// set inside its loop, which is not exactly `to` unless the steps land on the duration.
// The routines are started (or awaited) by the caller.

#include <memory>

#include "app/FlavorTextsAsset.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Vexbrum {

class LoadingScreenController : public vx::engine::Component {
    VX_TYPE(LoadingScreenController, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::Image> overlayImage;
    vx::engine::Ref<vx::engine::Text> flavorTextDisplay;
    vx::engine::Color transparentColor{0, 0, 0, 0};
    vx::engine::Color originalColor{0, 0, 0, 1};
    float fadeTime = 1;                      // seconds
    float flavorTextUpdateTimeInterval = 1;  // seconds between two tips; read once, in Awake
    std::shared_ptr<FlavorTextsAsset> flavorTexts;

    vx::engine::RoutineHandle showRandomFlavorText;

    void Awake() override;

    vx::engine::Routine FadeIn();
    vx::engine::Routine FadeOut();
    vx::engine::Routine Fade(vx::engine::Color from, vx::engine::Color to, float duration);
    vx::engine::Routine ShowRandomFlavorText();
    void StartShowingRandomFlavorText();
    void StopShowingRandomFlavorText();

    static void Describe(vx::engine::Describer<LoadingScreenController>& d);

private:
    vx::engine::Wait::EndOfFrame fadeDelay_;
    vx::engine::Wait::Seconds flavorTextUpdateInterval_{1};
};

}  // namespace Vexbrum
