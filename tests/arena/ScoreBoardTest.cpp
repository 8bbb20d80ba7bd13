// The scoreboard of the arena scene: rows, order, a full board.
#include <gtest/gtest.h>

#include "MatchWorld.h"
#include "arena/ResultScreenPopUpController.h"
#include "arena/ScoreBoardController.h"

using namespace vx;
using vx::test::MatchWorld;
using Rows = std::vector<std::pair<std::string, std::string>>;

TEST(ScoreBoard, ScoresSortHighestFirstWithTiesInEntryOrderAndAFullBoardTurnsNewcomersAway) {
    MatchWorld m;
    auto* board = m.world.FindObjectOfType<Vexbrum::ScoreBoardController>();
    ASSERT_NE(board, nullptr);
    board->RemovePlayer(1);  // the local player's row, seeded by the match
    board->AddPlayer(10, "A");
    board->AddPlayer(11, "B");
    board->AddPlayer(12, "C");
    board->AddPlayer(13, "D");
    for (auto [id, score] : std::vector<std::pair<int, int>>{{13, 100}, {10, 50}, {12, 300}, {11, 300}})
        board->UpdatePlayerScore(id, score);
    EXPECT_EQ(board->Rows(), (Rows{{"B", "300"}, {"C", "300"}, {"D", "100"}, {"A", "50"}}));
    for (int id = 20; id < 25; ++id) {
        std::string name = "P";  // appended, not "P" + ...: GCC 12's -O3 -Wrestrict false positive
        board->AddPlayer(id, name += std::to_string(id));
    }
    EXPECT_EQ(board->Rows().size(), 8u) << "eight rows";
    EXPECT_EQ(board->turnedAway, 1) << "P24 found the board full";
    board->UpdatePlayerScore(24, 999);  // P24 got no row
    EXPECT_EQ(board->Rows()[0].first, "B");
    board->RemovePlayer(12);
    board->AddPlayer(24, "P24");
    EXPECT_EQ(board->Rows().size(), 8u);
    board->UpdatePlayerScore(24, 999);
    EXPECT_EQ(board->Rows()[0], std::make_pair(std::string("P24"), std::string("999")));
}

TEST(ScoreBoard, TheResultScreenWritesLabelledScores) {
    MatchWorld m;
    auto* result = m.world.FindObjectOfType<Vexbrum::ResultScreenPopUpController>();
    ASSERT_NE(result, nullptr);
    result->OnShowResultScreen(1200, 1500, 80);
    EXPECT_EQ(m.TextAt("Hud/ResultScreen/Panel/FinalScore"), "Score: 1200");
    result->OnShowResultScreen(1200, 1500, 160);  // again, after a video: the panel stays, texts change
    EXPECT_EQ(m.TextAt("Hud/ResultScreen/Panel/Coins"), "160");
    EXPECT_TRUE(m.Active("Hud/ResultScreen/Panel"));
}
