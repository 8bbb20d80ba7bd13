// The shop through the game binary, as a player drives it with clicks: buy a car with the
// coins of the save, select it, buy a coin package, then leave and quit: the files hold all of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "support/Process.h"
#include "support/Recorder.h"

using nlohmann::json;

TEST(ShopBinary, ACarBoughtAndSelectedAndCoinsBoughtAreInTheFilesTheGameLeaves) {
    const std::string dir = vx::test::MakeTempDir("vx-shopbin");
    // The save exists before the game starts. Its 700 coins cover Skidlet at 500 but leave 200,
    // short of the 1200 for Vexspark, so the second purchase must end in the dialog.
    ASSERT_TRUE(vx::engine::Files::WriteAtomic(
        dir + "/VexSave.sav", R"({"filename":"VexSave.sav","coins":700,"score":12.5,"unlockedCars":["brumix13"]})"));
    const std::string car = "Shop/Canvas/Pages/Strip/CarShop/";
    // The steps depend on their order: the same ActionButton buys the car on the first click and
    // selects it on the second, once it is owned.
    const json script = json::array({
        {{"at", 0.5}, {"click", "Lobby/ShopButton"}},
        {{"at", 1.0}, {"click", car + "NextButton"}},
        {{"at", 1.2}, {"click", car + "ActionButton"}},  // buys Skidlet: 700 - 500
        {{"at", 1.4}, {"click", car + "ActionButton"}},  // selects it
        {{"at", 1.6}, {"click", car + "NextButton"}},
        {{"at", 1.8}, {"click", car + "ActionButton"}},  // Vexspark costs 1200: the dialog
        {{"at", 2.0}, {"click", "Shop/ConfirmationDialog/Panel/DeclineButton"}},
        {{"at", 2.2}, {"click", "Shop/Canvas/CoinsTab"}},
        {{"at", 2.8}, {"click", "Shop/Canvas/Pages/Strip/CoinStore/com.vexbrum.coins.medium/BuyButton"}},
        {{"at", 4.5}, {"click", "Shop/NotificationDialog/Panel/OkButton"}},
        {{"at", 5.0}, {"click", "Shop/Canvas/LeaveButton"}},
        {{"at", 6.0}, {"quit", true}},
    });
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the game is launched.
    std::ofstream(dir + "/script.json") << script.dump();
    const auto r = vx::test::RunProcess(
        "vexbrum", {"--headless", "--data-dir", dir, "--script", dir + "/script.json", "--inspect", dir + "/inspect.json"},
        120);
    ASSERT_EQ(r.exitCode, 0) << r.output;

    const json save = json::parse(vx::test::ReadFile(dir + "/VexSave.sav"));
    // 1400 in all: the declined Vexspark cost nothing and the medium package added 1200.
    EXPECT_EQ(save["coins"], 700 - 500 + 1200);
    EXPECT_EQ(save["unlockedCars"], json::array({"brumix13", "skidlet"}));
    EXPECT_EQ(save["score"], 12.5);
    // Only the coin package went through the store; the car was paid for in coins and leaves no
    // transaction.
    EXPECT_EQ(save["grantedTransactions"].size(), 1u);
    const json prefs = json::parse(vx::test::ReadFile(dir + "/prefs.json"));
    // The preference is stored as a string that itself holds JSON, hence the second parse.
    EXPECT_EQ(json::parse(prefs["Vexbrum.PreferenceKey"]["string"].get<std::string>())["selectedCarID"], "skidlet");
    EXPECT_EQ(json::parse(vx::test::ReadFile(dir + "/inspect.json"))["activeScene"], "Lobby");

    // The analytics line of the car bought.
    std::ifstream lines(dir + "/analytics.jsonl");
    // Without this flag the test would pass when no purchase event was written, since the checks
    // in the loop would never run.
    bool purchase = false;
    for (std::string line; std::getline(lines, line);) {
        const json e = json::parse(line);
        if (e["event"] == "VB_UserPurchase") {
            purchase = true;
            EXPECT_EQ(e["params"]["Item ID"], "skidlet");
            EXPECT_EQ(e["params"]["Remaining Coins After Purchase"], 200);
        }
    }
    EXPECT_TRUE(purchase);
    std::filesystem::remove_all(dir);
}
