/*
 * Writes a name and a score into one row's texts, skipping a text that is not set, and treats the
 * row object's active flag as its in-use mark.
 */
#include "arena/ScoreBoardInfo.h"

#include "engine/GameObject.h"
#include "engine/ui/Text.h"

namespace Vexbrum {

VX_REGISTER(ScoreBoardInfo)

void ScoreBoardInfo::Describe(vx::engine::Describer<ScoreBoardInfo>& d) {
    d.Field("playerName", &ScoreBoardInfo::playerName);
    d.Field("playerScore", &ScoreBoardInfo::playerScore);
}

void ScoreBoardInfo::SetName(const std::string& name) {
    if (vx::engine::Text* t = playerName.Get()) t->SetText(name);
}

void ScoreBoardInfo::SetScore(int score) {
    if (vx::engine::Text* t = playerScore.Get()) t->SetText(std::to_string(score));
}

// Reads the object's own flag, so hiding a parent does not make a taken row look free.
bool ScoreBoardInfo::IsActive() const { return gameObject().activeSelf(); }

void ScoreBoardInfo::SetActive(bool active) { gameObject().SetActive(active); }

}  // namespace Vexbrum
