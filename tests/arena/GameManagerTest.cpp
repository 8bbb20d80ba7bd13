// The match on the real arena scene, offline: population, the end of a match, leaving.
#include <gtest/gtest.h>

#include "MatchWorld.h"
#include "arena/ScoreBoardController.h"
#include "engine/Scene.h"
#include "roomservice/MessageInfo.h"
#include "shop/Notification.h"

using namespace vx;
using vx::test::MatchWorld;

TEST(GameManager, TheMasterAddsAComputerCarFiveSecondsAfterItsCarLeftItsGarageAndStopsAtTwoLiveCars) {
    MatchWorld m;
    ASSERT_NE(m.manager, nullptr);
    ASSERT_TRUE(m.UntilCarLeftGarage());
    const double left = m.world.time;
    // Tough enough that the computer-driven car cannot end the test's match.
    m.LocalCar()->GetComponent<Vexbrum::CarHealth>()->OnInitHealthCall(1e6f, room::MessageInfo{1, 0});
    EXPECT_EQ(m.manager->LiveCarCount(), 1);
    EXPECT_TRUE(m.manager->IsCheckingPopulation());
    // The two waits bracket the first check: still one car after 4.9 s, two by 5.2 s at the
    // latest.
    m.world.RunUntil([] { return false; }, 4.9);
    EXPECT_EQ(m.manager->LiveCarCount(), 1) << "no car before the first check";
    ASSERT_TRUE(m.world.RunUntil([&] { return m.manager->LiveCarCount() == 2; }, 0.3));
    EXPECT_NEAR(m.world.time - left, 5.0, 0.1);
    // Two cars live: the next checks add nobody.
    m.world.RunUntil([] { return false; }, 11);
    EXPECT_EQ(m.manager->LiveCarCount(), 2);
    EXPECT_TRUE(m.spawner->activeSpawnLocations.empty()) << "both cars have left their garages";
}

TEST(GameManager, TheResultScreenFollowsTwoSecondsAfterTheDeathWithScoreBestAndCoins) {
    // The stored best is above the 1200 points earned below, so the match leaves it unchanged and
    // the two numbers on the result screen cannot be mistaken for each other.
    MatchWorld m([](Vexbrum::GameHandler& shell) { shell.PlayerData().SetTopScore(1500); });
    ASSERT_TRUE(m.UntilCarLeftGarage());
    m.manager->ShowRewardedAds();  // before the end: nothing to take
    EXPECT_FALSE(m.manager->OnShowVideoAds);
    auto* scorer = m.LocalCar()->GetComponent<Vexbrum::CarScorer>();
    scorer->AddPoints(1200, 40);
    // The displays get one frame to pick up the new totals.
    m.world.RunFrames(1);
    EXPECT_EQ(m.TextAt("Hud/MatchDisplay/Score"), "1200");
    EXPECT_EQ(m.TextAt("Hud/MatchDisplay/Coins"), "40");
    m.LocalCar()->GetComponent<Vexbrum::CarHealth>()->ReduceHealth(10000);
    ASSERT_TRUE(m.world.RunUntil([&] { return m.manager->MatchEnded(); }, 1));
    const double died = m.world.time;
    // Two frames and 1.8 s make about 1.83 s since the death, so the panel must still be hidden.
    // The wait after that allows it until about 2.33 s, and the time check narrows this to 2.0 s
    // give or take 0.05 s.
    m.world.RunFrames(2);
    EXPECT_EQ(m.LocalCar(), nullptr) << "the car is removed from the room";
    m.world.RunUntil([] { return false; }, 1.8);
    EXPECT_FALSE(m.Active("Hud/ResultScreen/Panel"));
    ASSERT_TRUE(m.world.RunUntil([&] { return m.Active("Hud/ResultScreen/Panel"); }, 0.5));
    EXPECT_NEAR(m.world.time - died, 2.0, 0.05);
    EXPECT_EQ(m.TextAt("Hud/ResultScreen/Panel/FinalScore"), "Score: 1200");
    EXPECT_EQ(m.TextAt("Hud/ResultScreen/Panel/TopScore"), "Best: 1500");
    EXPECT_EQ(m.TextAt("Hud/ResultScreen/Panel/Coins"), "40");
    EXPECT_TRUE(m.manager->OnShowVideoAds) << "the rewarded video is offered";
}

TEST(GameManager, LeavingReturnsQuietlyAndLosingTheRoomReturnsWithTheDisconnectionDialog) {
    // Each pass plays a match of its own, and the two differ only in how the room is lost: by the
    // player's choice or by the connection.
    for (const bool leave : {true, false}) {
        MatchWorld m;
        if (leave)
            m.manager->LeaveRoom();
        else
            room::Network::Disconnect();
        ASSERT_TRUE(m.world.RunUntil([&] { return m.world.GetActiveScene()->name() == "Lobby"; }, 2)) << leave;
        // The dialog gets two frames in the lobby to show up, so that finding none after a chosen
        // leave means something.
        m.world.RunFrames(2);
        auto* dialog = m.world.FindObjectOfType<Vexbrum::Notification>();
        if (leave) {
            EXPECT_EQ(dialog, nullptr);
        } else {
            ASSERT_NE(dialog, nullptr) << "the dialog survives the change to the lobby";
            EXPECT_EQ(dialog->titleText->text, "Error!");
            EXPECT_EQ(dialog->messageText->text, "Disconnected from the game. Please check your internet connection.");
        }
    }
}

TEST(GameManager, ASelectedCarWithoutTemplateFallsBackToTheDefaultCarWithAWarning) {
    // The capture must exist before the match world, whose constructor loads the scene, or a
    // warning logged during loading would be missed.
    test::LogCapture logs;
    // The choice is made in the callback that runs before the scene is loaded, so the match starts
    // with it already in place.
    MatchWorld m([](Vexbrum::GameHandler& shell) { shell.GetPreference().selectedCarID = "no-such-car"; });
    ASSERT_TRUE(m.world.RunUntil([&] { return m.LocalCar() != nullptr; }, 2));
    EXPECT_NE(m.LocalCar()->GetName().find("brumix13"), std::string::npos) << m.LocalCar()->GetName();
    EXPECT_TRUE(logs.Has("'no-such-car' has no car template")) << ::testing::PrintToString(logs.lines);
}

TEST(GameManager, ScoreChangesOfPlayersUpdateTheirRowsAndABadScoreIsIgnored) {
    MatchWorld m;
    test::LogCapture logs;
    auto* board = m.world.FindObjectOfType<Vexbrum::ScoreBoardController>();
    ASSERT_NE(board, nullptr);
    // Ben is not in the offline room. The test hands the manager the callbacks that a second
    // player would cause.
    room::NetworkPlayer ben{2, "Ben", {}, false, false};
    m.manager->OnPlayerConnected(ben);
    m.manager->OnPlayerPropertiesChanged(ben, {{room::TableKey(std::string("score")), room::Value(int32_t{300})}});
    // Text where an int is expected is logged and dropped, so Ben keeps his 300; the unrelated key
    // after it does not touch his row either.
    m.manager->OnPlayerPropertiesChanged(ben, {{room::TableKey(std::string("score")), room::Value("lots")}});
    m.manager->OnPlayerPropertiesChanged(ben, {{room::TableKey(std::string("other")), room::Value(int32_t{5})}});
    EXPECT_TRUE(logs.Has("not a 32-bit int"));
    const auto rows = board->Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Ben came after Ann, but his row with 300 stands above hers with 0.
    EXPECT_EQ(rows[0], std::make_pair(std::string("Ben"), std::string("300")));
    EXPECT_EQ(rows[1], std::make_pair(std::string("Ann"), std::string("0")));
    m.manager->OnPlayerDisconnected(ben);
    EXPECT_EQ(board->Rows().size(), 1u);
}

TEST(GameManager, ARewardedVideoPaysTheMatchCoinsOnceMore) {
    MatchWorld m;
    ASSERT_TRUE(m.UntilCarLeftGarage());
    m.LocalCar()->GetComponent<Vexbrum::CarScorer>()->AddPoints(300, 60);
    m.world.RunFrames(1);
    // Held by reference, so that later reads of Coins() see what the game has added since.
    auto& record = Vexbrum::GameHandler::Instance()->PlayerData();
    // Read after the 60 coins were banked, so the 60 expected on top of it below is the video's
    // payment alone. The panel counts both and goes from 60 to 120.
    const int banked = record.Coins();  // the match's coins are banked as they are earned
    m.LocalCar()->GetComponent<Vexbrum::CarHealth>()->ReduceHealth(10000);
    // The limit of 3 s leaves room for the two seconds between the death and the result screen.
    ASSERT_TRUE(m.world.RunUntil([&] { return m.Active("Hud/ResultScreen/Panel"); }, 3));
    EXPECT_EQ(m.TextAt("Hud/ResultScreen/Panel/Coins"), "60");
    m.manager->ShowRewardedAds();
    m.manager->ShowRewardedAds();  // the offer is taken once
    ASSERT_TRUE(m.world.RunUntil([&] { return m.TextAt("Hud/ResultScreen/Panel/Coins") == "120"; }, 60));
    EXPECT_EQ(record.Coins(), banked + 60);
    EXPECT_EQ(m.TextAt("Hud/ResultScreen/Panel/FinalScore"), "Score: 300");
    // Half a minute more gives a second payment time to show itself, had both calls been accepted.
    m.world.RunUntil([] { return false; }, 30);
    EXPECT_EQ(record.Coins(), banked + 60) << "paid once";
    EXPECT_FALSE(m.manager->OnShowVideoAds);
}
