// The game killed (SIGKILL) at random moments while a player buys coin packages, over and over
// on one data folder. After every kill the save file must read, hold coins equal to one
// package per granted transaction, and grant only transactions the store charged; once a last
// run has finished what was left, every charged transaction is granted exactly once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "support/Process.h"
#include "support/Recorder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
constexpr int kKills = 200;
constexpr int kPackageCoins = 500;  // com.vexbrum.coins.small
constexpr const char* kBuy = "Shop/Canvas/Pages/Strip/CoinStore/com.vexbrum.coins.small/BuyButton";

// Into the shop, then buy a package every 1.5 s of game time and close its notification.
std::string BuyingScript() {
    json steps = json::array();
    steps.push_back({{"at", 0.6}, {"click", "Lobby/ShopButton"}});
    steps.push_back({{"at", 0.8}, {"click", "Shop/Canvas/CoinsTab"}});
    for (int i = 0; i < 8; ++i) {
        const double at = 1.5 + 1.5 * i;
        steps.push_back({{"at", at}, {"click", kBuy}});
        steps.push_back({{"at", at + 1.2}, {"click", "Shop/NotificationDialog/Panel/OkButton"}});
    }
    return steps.dump();
}

pid_t Launch(const std::vector<std::string>& args) {
    const std::string program = vx::test::BinaryDir() + "/vexbrum";
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

struct Books {
    std::map<std::string, std::string> charged;  // transaction id -> state ("approved", "finished")
    std::vector<std::string> granted;            // the save record's transaction ids
    int coins = 0;
};

// Reads the save and the store's ledger; fails the test with a reason when either is unreadable.
::testing::AssertionResult ReadBooks(const std::string& dir, Books& out) {
    out = {};
    std::string text;
    if (!vx::engine::Files::ReadText(dir + "/VexSave.sav", text)) return ::testing::AssertionSuccess();  // not yet made
    const json save = json::parse(text, nullptr, false);
    if (save.is_discarded() || !save.is_object() || !save.contains("coins"))
        return ::testing::AssertionFailure() << "save file unreadable: " << text;
    out.coins = save["coins"].get<int>();
    if (save.contains("grantedTransactions")) out.granted = save["grantedTransactions"].get<std::vector<std::string>>();
    if (vx::engine::Files::ReadText(dir + "/SandboxStore.ledger", text)) {
        const json ledger = json::parse(text, nullptr, false);
        if (ledger.is_discarded() || !ledger.contains("transactions"))
            return ::testing::AssertionFailure() << "ledger unreadable: " << text;
        for (const auto& t : ledger["transactions"]) out.charged[t["id"].get<std::string>()] = t["state"].get<std::string>();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Consistent(const Books& b) {
    std::set<std::string> unique(b.granted.begin(), b.granted.end());
    if (unique.size() != b.granted.size()) return ::testing::AssertionFailure() << "a transaction granted twice";
    if (b.coins != kPackageCoins * static_cast<int>(b.granted.size()))
        return ::testing::AssertionFailure() << b.coins << " coins for " << b.granted.size() << " grants";
    for (const auto& id : b.granted)
        if (!b.charged.contains(id)) return ::testing::AssertionFailure() << "granted " << id << " the store never charged";
    for (const auto& [id, state] : b.charged)
        if (state == "finished" && !unique.contains(id))
            return ::testing::AssertionFailure() << id << " finished with the store but never granted";
    return ::testing::AssertionSuccess();
}
}  // namespace

TEST(PurchaseKill, EveryChargedPurchaseIsGrantedExactlyOnceWhateverMomentTheGameDies) {
    const std::string dir = vx::test::MakeTempDir("vx-kill");
    const std::string script = dir + "/buy.json";
    std::ofstream(script) << BuyingScript();
    const std::vector<std::string> run{"--headless", "--data-dir", dir, "--script", script, "--quit-after", "14"};

    // One whole run, to know how long a run lasts on this machine.
    auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(Launch(run), &status, 0);
    const double wholeRun = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Books books;
    ASSERT_TRUE(ReadBooks(dir, books));
    ASSERT_TRUE(Consistent(books));
    ASSERT_GE(books.granted.size(), 6u) << "the script must buy packages";

    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> at(0, wholeRun * 1.1);
    int changedRuns = 0, chargedNotGranted = 0, grantedNotConfirmed = 0;
    for (int k = 0; k < kKills; ++k) {
        const Books before = books;
        const pid_t pid = Launch(run);
        std::this_thread::sleep_for(std::chrono::duration<double>(at(rng)));
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ASSERT_TRUE(ReadBooks(dir, books)) << "after kill " << k;
        ASSERT_TRUE(Consistent(books)) << "after kill " << k;
        changedRuns += books.charged != before.charged || books.granted != before.granted;
        const std::set<std::string> granted(books.granted.begin(), books.granted.end());
        for (const auto& [id, state] : books.charged) {
            if (state != "approved") continue;
            (granted.contains(id) ? grantedNotConfirmed : chargedNotGranted) += 1;
        }
    }

    // A last run with nobody buying: the store hands over what the kills left behind.
    waitpid(Launch({"--headless", "--data-dir", dir, "--quit-after", "5"}), &status, 0);
    ASSERT_TRUE(ReadBooks(dir, books));
    ASSERT_TRUE(Consistent(books));
    std::size_t finished = 0;
    for (const auto& [id, state] : books.charged) finished += state == "finished";
    EXPECT_EQ(finished, books.charged.size()) << "every charged purchase handed over";
    EXPECT_EQ(books.granted.size(), books.charged.size());
    EXPECT_EQ(books.coins, kPackageCoins * static_cast<int>(books.charged.size()));
    std::printf("purchase kill test: %d kills (a run lasts %.3f s), %d runs changed the books, "
                "%d kills left a charged purchase not yet granted, %d left a grant not yet confirmed; "
                "at the end %zu transactions charged, %zu granted, %d coins\n",
                kKills, wholeRun, changedRuns, chargedNotGranted, grantedNotConfirmed, books.charged.size(),
                books.granted.size(), books.coins);
    fs::remove_all(dir);
}
