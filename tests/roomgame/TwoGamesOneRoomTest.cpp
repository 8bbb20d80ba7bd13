// End to end: one room server and two game processes that a built-in player drives through
// the lobby. Both must end in the same room, load "Game" and see each other in the room.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "support/Recorder.h"

namespace fs = std::filesystem;

namespace {

// One game process and its temporary directory. The directory serves as data directory and also
// receives inspect.json, so the log and the final state are both read from there after the exit.
struct Game {
    std::string dir = vx::test::MakeTempDir("vx-room-e2e");
    std::unique_ptr<vx::test::BackgroundProcess> process;
    ~Game() { fs::remove_all(dir); }
    void Start(uint16_t port, const std::string& nickname, double quitAfter) {
        process = std::make_unique<vx::test::BackgroundProcess>(
            "vexbrum", std::vector<std::string>{"--headless", "--room", "127.0.0.1:" + std::to_string(port), "--autoplay",
                                                "--nickname", nickname, "--quit-after", std::to_string(quitAfter),
                                                "--inspect", dir + "/inspect.json", "--data-dir", dir});
    }
    // Polls every 50 ms and returns false on timeout, leaving the process running.
    bool WaitForExit(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (process->running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !process->running();
    }
    // The room lines of the log: "room players: Room NAME: Ann (master) (you), Ben".
    std::vector<std::string> RoomLines() const {
        // Returns the lines in log order, so the last one is the latest state of the room.
        std::vector<std::string> out;
        const std::string log = vx::test::ReadFile(dir + "/vexbrum.log");
        std::regex line("room players: Room [^\\n]*");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            out.push_back(it->str());
        return out;
    }
};

// Takes the text between "Room " and the next colon: "room players: Room NAME: Ann (master) (you),
// Ben" gives "NAME". The match is case-sensitive, so the lower-case "room" at the start is passed
// over. A line without a match gives an empty string.
std::string RoomOf(const std::string& line) {
    std::smatch m;
    return std::regex_search(line, m, std::regex("Room ([^:]+):")) ? m[1].str() : "";
}

TEST(TwoGamesOneRoom, BothPlayersMeetInOneRoomOfTheServerAndLoadTheArena) {
    // Port 0 lets the system pick a free port, which is then read from the server's banner.
    vx::test::BackgroundProcess server("vexbrum-room", {"--port", "0", "--bind", "127.0.0.1", "--stats-interval", "0"});
    ASSERT_TRUE(server.WaitForOutput("listening on UDP", 10)) << server.Output();
    std::smatch m;
    // The match results point into the searched string, so the output is kept in a named variable
    // for as long as m is used.
    const std::string banner = server.Output();
    ASSERT_TRUE(std::regex_search(banner, m, std::regex("127\\.0\\.0\\.1:([0-9]+)"))) << banner;
    const auto port = static_cast<uint16_t>(std::stoi(m[1].str()));

    Game ann, ben;
    ann.Start(port, "Ann", 10);
    // Ben starts only once Ann has loaded the arena, so her room already exists when he looks for
    // one. The check below that peer 1, Ann, created it depends on this order.
    ASSERT_TRUE(ann.process->WaitForOutput("scene loaded: Game", 30)) << ann.process->Output();
    ben.Start(port, "Ben", 6);
    ASSERT_TRUE(ann.WaitForExit(60)) << ann.process->Output();
    ASSERT_TRUE(ben.WaitForExit(60)) << ben.process->Output();
    EXPECT_EQ(ann.process->Stop(), 0) << ann.process->Output();
    EXPECT_EQ(ben.process->Stop(), 0) << ben.process->Output();

    // Each saw the other in the room, and it was the same room.
    std::string annRoom, benRoom;
    // Lines from before Ben came or after he left name one player only and are skipped; of those
    // naming both, the last one counts.
    for (const auto& l : ann.RoomLines())
        if (l.find("Ann") != std::string::npos && l.find("Ben") != std::string::npos) annRoom = RoomOf(l);
    for (const auto& l : ben.RoomLines())
        if (l.find("Ann") != std::string::npos && l.find("Ben") != std::string::npos) benRoom = RoomOf(l);
    // Two empty names would compare equal, so one of them is first shown to be non-empty.
    EXPECT_FALSE(annRoom.empty()) << vx::test::ReadFile(ann.dir + "/vexbrum.log");
    EXPECT_EQ(annRoom, benRoom) << vx::test::ReadFile(ben.dir + "/vexbrum.log");
    EXPECT_NE(server.Output().find("created by peer 1 ('Ann'"), std::string::npos) << "Ann created it, Ben joined";

    for (const Game* g : {&ann, &ben}) {
        const auto inspect = nlohmann::json::parse(vx::test::ReadFile(g->dir + "/inspect.json"));
        EXPECT_EQ(inspect["activeScene"], "Game");
        bool listed = false;
        // The room name must also appear in the player list on the screen, not just in the log.
        // Ben's name for the room serves for both games, as the two were compared above.
        for (const auto& t : inspect["texts"])
            listed = listed || (t["path"] == "RoomHud/Players" && t["text"].get<std::string>().find(benRoom) != std::string::npos);
        EXPECT_TRUE(listed) << inspect["texts"].dump();
    }
    EXPECT_EQ(server.Stop(), 0);
}

TEST(TwoGamesOneRoom, WithTheEmbeddedRoomTheGamePlaysOnItsLoopbackServerAndABadAddressIsRefused) {
    // Used only for its directory; RunProcess starts the game and waits for its result.
    Game solo;
    const auto r = vx::test::RunProcess("vexbrum", {"--headless", "--embedded-room", "--autoplay", "--nickname", "Solo",
                                                    "--quit-after", "3", "--inspect", solo.dir + "/inspect.json",
                                                    "--data-dir", solo.dir},
                                        60);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("embedded room server on 127.0.0.1:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Solo (master) (you)"), std::string::npos) << r.output;
    EXPECT_EQ(nlohmann::json::parse(vx::test::ReadFile(solo.dir + "/inspect.json"))["activeScene"], "Game");

    // In turn: a port that is not a number, port 0, a port above 65535, and a missing host. Each
    // must end with exit code 2 and the usage message; no --quit-after is given, so the refusal
    // itself has to end the process.
    for (const char* bad : {"host:port", "host:0", "host:70000", ":5055"}) {
        const auto b = vx::test::RunProcess("vexbrum", {"--headless", "--room", bad, "--data-dir", solo.dir}, 30);
        EXPECT_EQ(b.exitCode, 2) << bad << ": " << b.output;
        EXPECT_NE(b.output.find("--room takes HOST:PORT"), std::string::npos) << b.output;
    }
}

}  // namespace
