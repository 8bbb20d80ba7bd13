/*
 * Writes the score and coin numbers it is handed into their text fields, holding no values of its
 * own.
 */
#include "arena/GameDisplayController.h"

#include <string>

#include "engine/ui/Text.h"

namespace Vexbrum {

VX_REGISTER(GameDisplayController)

void GameDisplayController::Describe(vx::engine::Describer<GameDisplayController>& d) {
    d.Field("coinDisplay", &GameDisplayController::coinDisplay);
    d.Field("scoreDisplay", &GameDisplayController::scoreDisplay);
    // Registered by name so that the scene can bind the match manager's event to it.
    d.Method("UpdateScore", &GameDisplayController::UpdateScore);
    d.Method("UpdateCoins", &GameDisplayController::UpdateCoins);
}

void GameDisplayController::UpdateScore(int score) {
    // A display without this text is left as it is.
    if (vx::engine::Text* t = scoreDisplay.Get()) t->SetText(std::to_string(score));
}

void GameDisplayController::UpdateCoins(int coins) {
    if (vx::engine::Text* t = coinDisplay.Get()) t->SetText(std::to_string(coins));
}

}  // namespace Vexbrum
