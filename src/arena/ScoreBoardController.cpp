/*
 * Assigns ids to a fixed pool of row objects and keeps the rows in use ordered by score. One
 * container maps an id to its row and the other holds the scores in entry order; an id enters and
 * leaves both together. Adding an id or changing a score runs ArrangeScore, which turns rank into
 * sibling order, and LayOut turns sibling order into heights. Removal needs LayOut alone, because
 * the remaining rows keep their order.
 */
#include "arena/ScoreBoardController.h"

#include <algorithm>
#include <functional>

#include "arena/ScoreBoardInfo.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(ScoreBoardController)

void ScoreBoardController::Describe(Describer<ScoreBoardController>& d) {
    d.Field("scoreBoardInfos", &ScoreBoardController::scoreBoardInfos);
    d.Field("rowHeight", &ScoreBoardController::rowHeight).Min(0);
    d.Method("AddPlayer", &ScoreBoardController::AddPlayer);
    d.Method("RemovePlayer", &ScoreBoardController::RemovePlayer);
    d.Method("UpdatePlayerScore", &ScoreBoardController::UpdatePlayerScore);
}

void ScoreBoardController::AddPlayer(int id, std::string name) {
    // An id already on the board keeps its row, name and score; to change the score, use
    // UpdatePlayerScore.
    if (scoreboardItemDictionary.contains(id)) return;
    for (auto& row : scoreBoardInfos) {
        ScoreBoardInfo* r = row.Get();
        if (!r || r->IsActive()) continue;
        scoreboardItemDictionary[id] = row;
        playerScoreDictionary.emplace_back(id, 0);
        r->SetName(name);
        r->SetScore(0);
        r->SetActive(true);
        ArrangeScore();
        return;
    }
    ++turnedAway;
}

void ScoreBoardController::RemovePlayer(int id) {
    auto it = scoreboardItemDictionary.find(id);
    if (it == scoreboardItemDictionary.end()) return;
    if (ScoreBoardInfo* r = it->second.Get()) r->SetActive(false);
    scoreboardItemDictionary.erase(it);
    std::erase_if(playerScoreDictionary, [id](const auto& e) { return e.first == id; });
    LayOut();
}

void ScoreBoardController::UpdatePlayerScore(int id, int score) {
    auto it = scoreboardItemDictionary.find(id);
    if (it == scoreboardItemDictionary.end()) return;
    for (auto& e : playerScoreDictionary)
        if (e.first == id) e.second = score;
    if (ScoreBoardInfo* r = it->second.Get()) r->SetScore(score);
    ArrangeScore();
}

void ScoreBoardController::ArrangeScore() {
    std::vector<int> sorted;
    for (const auto& e : playerScoreDictionary) sorted.push_back(e.second);
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // Marks entries that already have a rank, so equal scores go to different rows. For A 50, B
    // 80, C 50 the sorted list is 80, 50, 50: B gets index 0, A index 1, and C index 2 because A
    // is marked. Without the marks both 50s would find A.
    std::vector<bool> placed(playerScoreDictionary.size(), false);
    for (size_t i = 0; i < sorted.size(); ++i) {
        for (size_t k = 0; k < playerScoreDictionary.size(); ++k) {
            if (placed[k] || playerScoreDictionary[k].second != sorted[i]) continue;
            placed[k] = true;
            if (ScoreBoardInfo* r = scoreboardItemDictionary[playerScoreDictionary[k].first].Get())
                r->transform().SetSiblingIndex(static_cast<int>(i));
            break;
        }
    }
    LayOut();
}

void ScoreBoardController::LayOut() {
    Transform* parent = nullptr;
    // The last row that is set decides the parent, so the rows must share one.
    for (auto& row : scoreBoardInfos)
        if (ScoreBoardInfo* r = row.Get()) parent = r->transform().parent();
    if (!parent) return;
    int line = 0;
    for (Transform* child : parent->children()) {
        ScoreBoardInfo* r = child->gameObject().GetComponent<ScoreBoardInfo>();
        // Inactive rows use up no line, so a freed row leaves no gap: at a height of 28, three
        // active rows sit at 0, -28 and -56.
        if (!r || !r->IsActive()) continue;
        if (auto* rect = child->gameObject().GetComponent<RectTransform>())
            rect->anchoredPosition.y = -rowHeight * static_cast<float>(line);
        ++line;
    }
}

std::vector<std::pair<std::string, std::string>> ScoreBoardController::Rows() const {
    std::vector<std::pair<std::string, std::string>> out;
    Transform* parent = nullptr;
    for (const auto& row : scoreBoardInfos)
        if (ScoreBoardInfo* r = row.Get()) parent = r->transform().parent();
    if (!parent) return out;
    for (Transform* child : parent->children()) {
        ScoreBoardInfo* r = child->gameObject().GetComponent<ScoreBoardInfo>();
        if (!r || !r->IsActive()) continue;
        // A row without a text object gives an empty string and still counts as a row.
        out.emplace_back(r->playerName ? r->playerName->text : "", r->playerScore ? r->playerScore->text : "");
    }
    return out;
}

}  // namespace Vexbrum
