#pragma once
// ScoreBoardController: every player and computer-driven car of the match with its score,
// highest first, in a fixed set of rows under one parent. Ids are room actor numbers for
// players and car view ids for computer-driven cars (the match manager's scoreboard events).
//
// An id with no free row stays off the board (its score updates change nothing); a removed
// id frees its row in place for the next one. Ties keep entry order. After each arrangement
// the active rows are laid out top-down by their order among their siblings, `rowHeight`
// apart.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"

namespace Vexbrum {

class ScoreBoardInfo;

class ScoreBoardController : public vx::engine::Component {
    VX_TYPE(ScoreBoardController, vx::engine::Component)
public:
    std::vector<vx::engine::Ref<ScoreBoardInfo>> scoreBoardInfos;
    float rowHeight = 28;  // interface units between two rows
    std::map<int, vx::engine::Ref<ScoreBoardInfo>> scoreboardItemDictionary;
    std::vector<std::pair<int, int>> playerScoreDictionary;  // (id, score) in entry order
    int turnedAway = 0;  // ids that found every row in use (they stay off the board)

    void AddPlayer(int id, std::string name);
    void RemovePlayer(int id);
    void UpdatePlayerScore(int id, int score);
    void ArrangeScore();

    // What the board shows, top row first: (name, score text) of each row in use.
    std::vector<std::pair<std::string, std::string>> Rows() const;

    static void Describe(vx::engine::Describer<ScoreBoardController>& d);

private:
    void LayOut();
};

}  // namespace Vexbrum
