/*
 * Reads the top score once, on Awake, and writes it to the text widget as a whole number.
 */
#include "net/LobbyHighscoreDisplay.h"

#include <cmath>
#include <limits>
#include <string>

#include "app/GameHandler.h"

namespace Vexbrum {

VX_REGISTER(LobbyHighscoreDisplay)

void LobbyHighscoreDisplay::Describe(vx::engine::Describer<LobbyHighscoreDisplay>& d) {
    d.Field("highscoreText", &LobbyHighscoreDisplay::highscoreText);
    d.Method("SetHighscoreText", &LobbyHighscoreDisplay::SetHighscoreText);
}

int32_t LobbyHighscoreDisplay::ToDisplayedScore(double score) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(score)) return 0;
    // Casting a double outside the int32 range is undefined too, so 3e9 is held at 2147483647.
    if (score >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (score <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(score);  // truncates toward zero
}

void LobbyHighscoreDisplay::Awake() {
    GameHandler* shell = GameHandler::Instance();
    // Without a game handler or its player data, the score shows as 0.
    SetHighscoreText(shell && shell->playerData ? ToDisplayedScore(shell->PlayerData().TopScore()) : 0);
}

void LobbyHighscoreDisplay::SetHighscoreText(int32_t score) {
    if (vx::engine::Text* t = highscoreText.Get()) t->SetText(std::to_string(score));
}

}  // namespace Vexbrum
