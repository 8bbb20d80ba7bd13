// End to end: whole matches of headless games on one room server, driven by the built-in
// player, read from what each game writes to its log.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "support/Process.h"
#include "support/Recorder.h"

namespace fs = std::filesystem;

namespace {

struct Player {
    std::string name;
    std::string dir = vx::test::MakeTempDir("vx-match-e2e");
    std::unique_ptr<vx::test::BackgroundProcess> process;
    ~Player() { fs::remove_all(dir); }
    void Start(uint16_t port, double quitAfter) {
        process = std::make_unique<vx::test::BackgroundProcess>(
            "vexbrum", std::vector<std::string>{"--headless", "--room", "127.0.0.1:" + std::to_string(port), "--autoplay",
                                                "--nickname", name, "--quit-after", std::to_string(quitAfter),
                                                "--data-dir", dir});
    }
    bool WaitForExit(double seconds) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (process->running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return !process->running();
    }
    std::string Log() const { return vx::test::ReadFile(dir + "/vexbrum.log"); }
    // The scoreboard after each change, by room time.
    std::vector<std::pair<double, std::string>> Boards() const {
        std::vector<std::pair<double, std::string>> out;
        const std::string log = Log();
        std::regex line("match: board at room time ([0-9.]+): ([^\\n]*)");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            out.emplace_back(std::stod((*it)[1].str()), (*it)[2].str());
        return out;
    }
    // Wall-clock seconds of the day of the first log line holding `text`, or -1.
    double StampOf(const std::string& text) const {
        const std::string log = Log();
        const std::size_t at = log.find(text);
        if (at == std::string::npos) return -1;
        const std::size_t begin = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
        std::smatch m;
        const std::string line = log.substr(begin, at - begin);
        if (!std::regex_search(line, m, std::regex("(\\d\\d):(\\d\\d):(\\d\\d\\.\\d+)\\]"))) return -1;
        return std::stod(m[1].str()) * 3600 + std::stod(m[2].str()) * 60 + std::stod(m[3].str());
    }
    double LeftAt() const {
        std::smatch m;
        const std::string log = Log();
        return std::regex_search(log, m, std::regex("leaving the room at room time ([0-9.]+)")) ? std::stod(m[1].str()) : 1e30;
    }
};

uint16_t PortOf(vx::test::BackgroundProcess& server) {
    std::smatch m;
    const std::string banner = server.Output();
    return std::regex_search(banner, m, std::regex("127\\.0\\.0\\.1:([0-9]+)")) ? static_cast<uint16_t>(std::stoi(m[1].str())) : 0;
}

// The board a peer showed at room time `t`: its last change at or before t.
std::string BoardAt(const std::vector<std::pair<double, std::string>>& boards, double t) {
    std::string shown;
    for (const auto& [when, rows] : boards)
        if (when <= t) shown = rows;
    return shown;
}

TEST(MatchOnOneRoom, ThreePlayersPlayOneMatchWithComputerCarsAndAgreeOnTheScoreboard) {
    vx::test::BackgroundProcess server("vexbrum-room", {"--port", "0", "--bind", "127.0.0.1", "--stats-interval", "0"});
    ASSERT_TRUE(server.WaitForOutput("listening on UDP", 10)) << server.Output();
    const uint16_t port = PortOf(server);
    ASSERT_NE(port, 0);

    Player ann{"Ann"}, ben{"Ben"}, cid{"Cid"};
    ann.Start(port, 90);
    // Alone in the room, the master keeps the arena populated.
    ASSERT_TRUE(ann.process->WaitForOutput("a computer-driven car arrives", 60)) << ann.process->Output();
    ben.Start(port, 80);
    cid.Start(port, 80);
    for (Player* p : {&ann, &ben, &cid}) {
        ASSERT_TRUE(p->WaitForExit(240)) << p->name << ": " << p->process->Output();
        EXPECT_EQ(p->process->Stop(), 0) << p->process->Output();
    }

    // Cars were destroyed in the match (players' or computer-driven ones: which of them dies
    // first is up to the match), and every player whose car was destroyed saw the result
    // screen and went back to the lobby.
    std::regex result("match: result screen: Score: [0-9]+ \\| Best: [0-9]+ \\| Coins: [0-9]+");
    std::regex death("match: ([^\\n]+) was destroyed");
    std::set<std::string> destroyed;
    for (Player* p : {&ann, &ben, &cid}) {
        const std::string log = p->Log();
        EXPECT_NE(log.find("computer-driven car"), std::string::npos) << p->name << " lists the computer-driven cars";
        for (auto it = std::sregex_iterator(log.begin(), log.end(), death); it != std::sregex_iterator(); ++it)
            destroyed.insert((*it)[1].str());
        if (log.find("match: " + p->name + " was destroyed") == std::string::npos) continue;
        // A car destroyed just before its player's --quit-after ran out: the game quit before
        // the result screen was due (2 s after the death).
        double beforeQuit = p->StampOf("quit after") - p->StampOf("match: " + p->name + " was destroyed");
        if (beforeQuit < -43200) beforeQuit += 86400;  // the day turned in between
        if (beforeQuit < 3.0) continue;
        EXPECT_TRUE(std::regex_search(log, result)) << p->name << "'s result screen:\n" << log;
        EXPECT_NE(log.find("leaving the room"), std::string::npos) << p->name << " left for the lobby";
    }
    EXPECT_GE(destroyed.size(), 1u) << "cars hit and kill each other";

    // Wherever the boards had settled (no change anywhere for a second around a moment), every
    // peer still in the match showed the same rows with the same scores.
    const std::vector<Player*> all{&ann, &ben, &cid};
    std::map<std::string, std::vector<std::pair<double, std::string>>> boards;
    std::set<double> changes;
    for (Player* p : all) {
        boards[p->name] = p->Boards();
        for (const auto& b : boards[p->name]) changes.insert(b.first);
    }
    int compared = 0, withAllThree = 0;
    for (auto it = changes.begin(); it != changes.end() && std::next(it) != changes.end(); ++it) {
        const double from = *it, to = *std::next(it);
        if (to - from < 2.0) continue;
        const double t = from + 1.0;
        std::string reference, referenceName;
        int present = 0;
        for (Player* p : all) {
            const auto& b = boards[p->name];
            if (b.empty() || b.front().first > t - 1.0 || p->LeftAt() < t + 1.0) continue;
            ++present;
            const std::string shown = BoardAt(b, t);
            if (reference.empty()) {
                reference = shown;
                referenceName = p->name;
            } else {
                EXPECT_EQ(shown, reference) << p->name << " and " << referenceName << " at room time " << t;
            }
        }
        if (present >= 2) ++compared;
        if (present == 3) ++withAllThree;
    }
    EXPECT_GE(withAllThree, 1) << "a settled moment with all three in the match";
    EXPECT_GE(compared, 1);
    EXPECT_EQ(server.Stop(), 0);
}

TEST(MatchOnOneRoom, WhenTheMasterIsGoneTheNewMasterTakesOverTheComputerCars) {
    vx::test::BackgroundProcess server("vexbrum-room", {"--port", "0", "--bind", "127.0.0.1", "--stats-interval", "0"});
    ASSERT_TRUE(server.WaitForOutput("listening on UDP", 10)) << server.Output();
    const uint16_t port = PortOf(server);
    Player ann{"Ann"}, ben{"Ben"};
    ann.Start(port, 90);
    ASSERT_TRUE(ann.process->WaitForOutput("computer-driven car", 60)) << ann.process->Output();
    ben.Start(port, 90);
    ASSERT_TRUE(ben.process->WaitForOutput("match: Ben joined", 60)) << ben.process->Output();
    ::kill(ann.process->pid(), SIGKILL);  // the master's process dies mid-match
    ASSERT_TRUE(ben.process->WaitForOutput("took over the computer-driven car", 30)) << ben.process->Output();
    ASSERT_TRUE(ben.WaitForExit(200)) << ben.process->Output();
    EXPECT_EQ(ben.process->Stop(), 0);
    // The room stayed playable: Ben's match went on to its end (his car destroyed and the result
    // shown) or to the time limit with the taken-over car still counted.
    const std::string log = ben.Log();
    if (log.find("match: Ben was destroyed") != std::string::npos)
        EXPECT_TRUE(std::regex_search(log, std::regex("match: result screen: Score: [0-9]+"))) << log;
    else
        EXPECT_NE(log.find("quit after"), std::string::npos) << log;
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
