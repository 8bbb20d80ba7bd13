/*
 * Fills a result panel with two labelled scores and a plain coin count, then makes it visible. The
 * values come in as arguments and none is kept, so each call overwrites what the one before it
 * showed.
 */
#include "arena/ResultScreenPopUpController.h"

#include "engine/GameObject.h"
#include "engine/ui/Text.h"

namespace Vexbrum {

VX_REGISTER(ResultScreenPopUpController)

void ResultScreenPopUpController::Describe(vx::engine::Describer<ResultScreenPopUpController>& d) {
    d.Field("finalScoreDisplay", &ResultScreenPopUpController::finalScoreDisplay);
    d.Field("topScoreDisplay", &ResultScreenPopUpController::topScoreDisplay);
    d.Field("coinsDisplay", &ResultScreenPopUpController::coinsDisplay);
    d.Field("finalScoreLabel", &ResultScreenPopUpController::finalScoreLabel);
    d.Field("topScoreLabel", &ResultScreenPopUpController::topScoreLabel);
    d.Field("resultScreenGO", &ResultScreenPopUpController::resultScreenGO);
    d.Method("OnShowResultScreen", &ResultScreenPopUpController::OnShowResultScreen);
}

// The label "Best" with 120 gives "Best: 120"; an empty label still leaves the colon.
std::string ResultScreenPopUpController::Labelled(const std::string& label, int value) {
    return label + ": " + std::to_string(value);
}

void ResultScreenPopUpController::OnShowResultScreen(int finalScore, int topScore, int coins) {
    vx::engine::GameObject* panel = resultScreenGO.Get();
    // Without a panel no text is touched, while a missing text skips only itself.
    if (!panel) return;
    if (auto* t = finalScoreDisplay.Get()) t->SetText(Labelled(finalScoreLabel, finalScore));
    if (auto* t = topScoreDisplay.Get()) t->SetText(Labelled(topScoreLabel, topScore));
    if (auto* t = coinsDisplay.Get()) t->SetText(std::to_string(coins));
    // Activated last, so the panel appears with its new texts in place.
    panel->SetActive(true);
}

}  // namespace Vexbrum
