/*
 * Drives the loading overlay as routines. FadeIn and FadeOut both await Fade for the overlay,
 * while the tips run in a separate routine held by the showRandomFlavorText handle. FadeIn starts
 * that routine at its end and FadeOut stops it first.
 */
#include "app/LoadingScreenController.h"

#include "engine/World.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(LoadingScreenController)

void LoadingScreenController::Describe(Describer<LoadingScreenController>& d) {
    d.Field("overlayImage", &LoadingScreenController::overlayImage);
    d.Field("flavorTextDisplay", &LoadingScreenController::flavorTextDisplay);
    d.Field("transparentColor", &LoadingScreenController::transparentColor);
    d.Field("originalColor", &LoadingScreenController::originalColor);
    d.Field("fadeTime", &LoadingScreenController::fadeTime).Min(0);
    d.Field("flavorTextUpdateTimeInterval", &LoadingScreenController::flavorTextUpdateTimeInterval).Min(0);
    d.Field("flavorTexts", &LoadingScreenController::flavorTexts);
}

void LoadingScreenController::Awake() { flavorTextUpdateInterval_ = Wait::Seconds(flavorTextUpdateTimeInterval); }

Routine LoadingScreenController::FadeIn() {
    co_await Fade(transparentColor, originalColor, fadeTime);
    // Started as a routine of its own, so FadeIn finishes and its caller moves on while the tips
    // keep changing.
    StartShowingRandomFlavorText();
}

Routine LoadingScreenController::FadeOut() {
    StopShowingRandomFlavorText();
    if (Text* t = flavorTextDisplay.Get()) t->color = transparentColor;
    co_await Fade(originalColor, transparentColor, fadeTime);
}

Routine LoadingScreenController::Fade(Color from, Color to, float duration) {
    if (Image* img = overlayImage.Get()) img->color = from;
    double elapsed = 0;
    // Elapsed time starts at 0, so the first frame shows exactly `from`. With a duration of 1 and
    // frames of 0.3 seconds the blends are 0, 0.3, 0.6 and 0.9; at 1.2 the loop ends.
    while (elapsed <= duration) {
        // A zero duration shows `to` for one frame instead of dividing by zero.
        const float t = duration > 0 ? static_cast<float>(elapsed / duration) : 1.0f;
        if (Image* img = overlayImage.Get()) img->color = Color::Lerp(from, to, t);
        elapsed += Time::deltaTime();
        co_await fadeDelay_;
    }
}

Routine LoadingScreenController::ShowRandomFlavorText() {
    // The loop has no end of its own; StopShowingRandomFlavorText ends it through the handle. A
    // missing display or tip asset only skips that round.
    while (true) {
        if (Text* t = flavorTextDisplay.Get(); t && flavorTexts) t->SetText(flavorTexts->GetRandomFlavorText());
        co_await flavorTextUpdateInterval_;
    }
}

void LoadingScreenController::StartShowingRandomFlavorText() {
    // Stopping the earlier run first keeps two tip loops from writing to the same text, and the
    // handle from losing track of one.
    StopShowingRandomFlavorText();
    showRandomFlavorText = StartRoutine(ShowRandomFlavorText());
}

void LoadingScreenController::StopShowingRandomFlavorText() {
    showRandomFlavorText.Stop();
    showRandomFlavorText.Clear();
}

}  // namespace Vexbrum
