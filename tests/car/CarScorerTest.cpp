// Scoring: the coin ceiling, and coins and the top score banked into the save file at once.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/GameHandler.h"
#include "app/SaveAsset.h"
#include "car/CarDamageInflictor.h"
#include "car/CarScorer.h"
#include "car/CarTestWorld.h"

using namespace vx::engine;
using namespace Vexbrum;
using VexScripts::Events::Callback;

namespace {
Json ReadSave(const std::string& dir) {
    std::ifstream in(dir + "/VexSave.sav");
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str(), nullptr, false);
}
struct ScorerRig {
    vx::test::CarTestWorld t;
    GameObject* car = nullptr;
    CarScorer* scorer = nullptr;
    SaveAsset* save = nullptr;
    std::vector<int> totals, coinTotals, pops;
    ScorerRig() {
        car = t.SpawnCar("brumix13", {0, 40, 0}, 0);
        car->GetComponent<Rigidbody>()->useGravity = false;
        t.world.Step(1.0 / 60);  // the shell is made and the record taken once the car is built
        scorer = car->GetComponent<CarScorer>();
        save = &GameHandler::Instance()->PlayerData();
        scorer->OnTotalPointsUpdated.Add(Callback<int>(&totals, [this](int v) { totals.push_back(v); }));
        scorer->OnTotalCoinsUpdated.Add(Callback<int>(&coinTotals, [this](int v) { coinTotals.push_back(v); }));
        scorer->onPointsAdded.AddListener([this](int p) { pops.push_back(p); });
    }
};
}  // namespace

TEST(CarScorer, HitsAndKillsAwardPointsAndCoinsUpToTheCeilingAndBankThemAtOnce) {
    ScorerRig r;
    r.save->SetCoins(1000);  // coins from earlier matches
    auto* inflictor = r.car->GetComponent<CarDamageInflictor>();
    inflictor->OnEnemyDamaged.Invoke();
    EXPECT_EQ(r.scorer->Score(), 100);
    EXPECT_EQ(r.scorer->Coins(), 20);
    EXPECT_EQ(r.save->Coins(), 1020);
    r.t.world.Step(1.0 / 60);
    Json file = ReadSave(r.t.dataDir);
    EXPECT_EQ(file["coins"], 1020);
    EXPECT_EQ(file["score"], 100.0);

    // 480 coins, then a kill: the ceiling is tested before the award, so 580.
    r.scorer->coins = 480;
    inflictor->OnEnemyKilled.Invoke();
    EXPECT_EQ(r.scorer->Coins(), 580);
    EXPECT_EQ(r.save->Coins(), 1120);
    // Past the ceiling only points count, and both totals are still reported.
    r.scorer->AddPoints(250, 1);
    EXPECT_EQ(r.scorer->Coins(), 580);
    EXPECT_EQ(r.save->Coins(), 1120);
    EXPECT_EQ(r.scorer->Score(), 850);
    EXPECT_EQ(r.totals, (std::vector<int>{100, 600, 850}));
    EXPECT_EQ(r.coinTotals, (std::vector<int>{20, 580, 580}));
    EXPECT_EQ(r.pops, (std::vector<int>{100, 500, 250}));
    r.t.world.Step(1.0 / 60);
    file = ReadSave(r.t.dataDir);
    EXPECT_EQ(file["coins"], 1120);
    EXPECT_EQ(file["score"], 850.0);
}

TEST(CarScorer, TheTopScoreRisesOnlyWhenPassed) {
    ScorerRig r;
    r.scorer->coins = r.scorer->coinCeilingAmount;  // no coin saves: only the top score writes
    r.save->SetTopScore(300);                       // in the record, not yet in the file
    r.scorer->AddPoints(200, 0);
    EXPECT_DOUBLE_EQ(r.save->TopScore(), 300);
    r.scorer->AddPoints(100, 0);  // ties it: not rewritten, so the record is not saved
    EXPECT_DOUBLE_EQ(r.save->TopScore(), 300);
    r.t.world.Step(1.0 / 60);
    EXPECT_NE(ReadSave(r.t.dataDir).value("score", 0.0), 300.0) << "a tie saved the record";
    r.scorer->AddPoints(1, 0);
    EXPECT_DOUBLE_EQ(r.save->TopScore(), 301);
    r.t.world.Step(1.0 / 60);
    EXPECT_EQ(ReadSave(r.t.dataDir)["score"], 301.0);
}
