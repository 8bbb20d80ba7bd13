// The vexbrum binary run as a user runs it: options, first start, restart, bad files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "support/Recorder.h"

namespace fs = std::filesystem;
using vx::test::ReadFile;
using vx::test::RunProcess;

namespace {
// A temporary data folder that is deleted with the object. Hand it on by reference, since a copy
// would delete the same folder when it ends.
struct DataDir {
    std::string path = vx::test::MakeTempDir("vx-e2e");
    ~DataDir() { fs::remove_all(path); }
    std::string operator/(const std::string& f) const { return path + "/" + f; }
};

// Runs the game to its end in the given folder and leaves the inspection snapshot there as well.
// The extra arguments follow the common ones.
vx::test::ProcessResult RunGame(const DataDir& d, std::vector<std::string> extra, double quitAfter = 3) {
    std::vector<std::string> args{"--headless", "--data-dir", d.path, "--quit-after", std::to_string(quitAfter),
                                  "--inspect", d / "inspect.json"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProcess("vexbrum", args, 120);
}

// The temporary stream closes at the end of its statement, so the script is complete on disk
// before the path is returned. A second call with the same folder overwrites the first script.
std::string WriteScript(const DataDir& d, const std::string& text) {
    const std::string path = d / "script.json";
    std::ofstream(path) << text;
    return path;
}
}  // namespace

TEST(GameBinary, BadArgumentsExitWithTwoAndOneLine) {
    DataDir d;
    // Valid JSON, but "at" is a word where a time is needed, so the refusal has to come from
    // reading the steps.
    const std::string badScript = WriteScript(d, R"([{"at": "soon", "quit": true}])");
    // Each list is the whole command line; RunGame is not used because it would add options of its
    // own.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--quit-after", "-1"},
        {"--room", "no-port"},
        {"--script", d / "missing.json"},
        {"--script", badScript},
        {"--data-dir", ""},
    };
    for (const auto& args : cases) {
        const auto r = RunProcess("vexbrum", args, 30);
        EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r.output;
        // Exactly one newline means one message, with no usage text or log lines around it.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
    // A time that is not a number of seconds, 0 or more, is refused with those words.
    for (const char* bad : {"-1", "abc", "nan", "inf", "-inf", "1e999", ""}) {
        // Everything but the time is valid here, so the time alone can cause the refusal. Common
        // number parsers accept "nan" and "inf" and overflow on "1e999", which is why a successful
        // parse is not enough.
        const auto r = RunProcess("vexbrum", {"--headless", "--data-dir", d.path, "--quit-after", bad}, 30);
        EXPECT_EQ(r.exitCode, 2) << bad << ": " << r.output;
        EXPECT_NE(r.output.find("a number of seconds, 0 or more"), std::string::npos) << bad << ": " << r.output;
        EXPECT_LT(r.output.size(), 200u) << bad << ": " << r.output;
    }
    const auto help = RunProcess("vexbrum", {"--help"}, 30);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--data-dir"), std::string::npos);
}

TEST(GameBinary, FirstStartWritesExactlyTheDefaultsAndReachesTheLobby) {
    DataDir d;
    const auto r = RunGame(d, {});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Compared as raw text, which also fixes the key order, the lack of spaces and the score
    // written as 0.0 and not 0.
    EXPECT_EQ(ReadFile(d / "VexSave.sav"),
              R"({"filename":"VexSave.sav","coins":0,"score":0.0,"unlockedCars":["brumix13"]})");
    const auto prefs = nlohmann::json::parse(ReadFile(d / "prefs.json"));
    // The record is JSON text stored inside a JSON string, so it is compared as a string and not
    // as an object.
    EXPECT_EQ(prefs["Vexbrum.PreferenceKey"]["string"], R"({"selectedCarID":"brumix13","bgm":true,"sfx":true})");
    const auto inspect = nlohmann::json::parse(ReadFile(d / "inspect.json"));
    EXPECT_EQ(inspect["activeScene"], "Lobby");
    bool playText = false;
    // One text whose path contains PlayButton is enough; the loop keeps the result true once it
    // was found.
    for (const auto& t : inspect["texts"]) playText = playText || t["path"].get<std::string>().find("PlayButton") != std::string::npos;
    EXPECT_TRUE(playText) << "the lobby's widget texts are in the snapshot";
    for (const auto& e : fs::directory_iterator(d.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary left behind";
}

TEST(GameBinary, ASwitchFlippedInTheSettingsSurvivesARestart) {
    DataDir d;
    const std::string script = WriteScript(d, R"([
        {"at": 1, "click": "Lobby/SettingsButton"},
        {"at": 2, "click": "Settings/MusicToggle"},
        {"at": 3, "click": "Settings/LeaveButton"},
        {"at": 4, "quit": true}])");
    // The script quits by itself at 4. The default limit of 3 would end the run before that, so a
    // larger one is passed.
    const auto first = RunGame(d, {"--script", script}, 10);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const auto prefs = nlohmann::json::parse(ReadFile(d / "prefs.json"));
    EXPECT_EQ(prefs["Vexbrum.PreferenceKey"]["string"], R"({"selectedCarID":"brumix13","bgm":false,"sfx":true})");
    // The same folder without a script: this run only loads the settings, and whatever it writes
    // back must leave the entry as it was.
    const auto second = RunGame(d, {});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const auto again = nlohmann::json::parse(ReadFile(d / "prefs.json"));
    EXPECT_EQ(again["Vexbrum.PreferenceKey"], prefs["Vexbrum.PreferenceKey"]) << "not reset on the second start";
}

TEST(GameBinary, UnreadableSaveIsKeptAsideAndBothRecordsReset) {
    DataDir d;
    // A first run creates both files in their real format, so the test only has to alter them.
    ASSERT_EQ(RunGame(d, {}).exitCode, 0);
    // A player with progress and music off, then the save file is damaged.
    auto prefs = nlohmann::json::parse(ReadFile(d / "prefs.json"));
    // All three values differ from the defaults, so the check at the end shows that each one was
    // reset.
    prefs["Vexbrum.PreferenceKey"]["string"] = R"({"selectedCarID":"other","bgm":false,"sfx":false})";
    std::ofstream(d / "prefs.json") << prefs.dump();
    // The text stops after a comma, so the object is never closed and cannot be parsed.
    std::ofstream(d / "VexSave.sav") << R"({"filename":"VexSave.sav","coins":50,)";
    const auto r = RunGame(d, {});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int aside = 0;
    for (const auto& e : fs::directory_iterator(d.path)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("VexSave.sav.corrupt-", 0) == 0) {
            ++aside;
            EXPECT_EQ(ReadFile(e.path().string()), R"({"filename":"VexSave.sav","coins":50,)");
        }
    }
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(ReadFile(d / "VexSave.sav"),
              R"({"filename":"VexSave.sav","coins":0,"score":0.0,"unlockedCars":["brumix13"]})");
    // The settings file was valid all along. It is reset because the save was unreadable, so the
    // two records start again together.
    const auto after = nlohmann::json::parse(ReadFile(d / "prefs.json"));
    EXPECT_EQ(after["Vexbrum.PreferenceKey"]["string"], R"({"selectedCarID":"brumix13","bgm":true,"sfx":true})");
}

TEST(GameBinary, AnUnusableDataDirStopsTheGameWithOneLine) {
    DataDir d;
    const std::string blocked = d / "blocked";
    std::ofstream(blocked) << "x";
    std::vector<std::string> dirs = {blocked, blocked + "/data"};  // a file, and a folder below one
    if (::geteuid() != 0) {  // root writes into read-only folders: only others can test this one
        fs::create_directory(d / "readonly");
        fs::permissions(d / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
        dirs.push_back(d / "readonly");
    }
    for (const auto& dir : dirs) {
        const auto r = RunProcess("vexbrum", {"--headless", "--data-dir", dir, "--quit-after", "3"}, 60);
        // Code 1 stands for a start that failed, apart from the 2 that refused arguments give.
        EXPECT_EQ(r.exitCode, 1) << dir << ": " << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find("cannot use the data dir"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("scene loaded"), std::string::npos) << "the game did not start: " << r.output;
    }
    // As root the read-only folder was never made. With an error code the call then reports that
    // instead of throwing.
    std::error_code ec;
    fs::permissions(d / "readonly", fs::perms::owner_all, ec);
}

TEST(GameBinary, AFailedInspectWriteExitsNonZero) {
    DataDir d;
    // The data folder itself is fine, and only the snapshot's parent is a plain file. The run must
    // therefore get as far as writing the snapshot before it fails.
    std::ofstream(d / "blocked") << "x";
    const auto r = RunProcess("vexbrum", {"--headless", "--data-dir", d.path, "--quit-after", "1", "--inspect",
                                          d / "blocked/inspect.json"}, 60);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write the inspection snapshot"), std::string::npos) << r.output;
}

TEST(GameBinary, AfterAKillOnlyTheBadEntryIsResetAndDeadTemporariesGo) {
    DataDir d;
    const std::string script = WriteScript(d, R"([
        {"at": 1, "click": "Lobby/SettingsButton"},
        {"at": 2, "click": "Settings/MusicToggle"},
        {"at": 3, "click": "Settings/LeaveButton"},
        {"at": 4, "quit": true}])");
    ASSERT_EQ(RunGame(d, {"--script", script}, 10).exitCode, 0);
    auto prefs = nlohmann::json::parse(ReadFile(d / "prefs.json"));
    ASSERT_EQ(prefs["Vexbrum.PreferenceKey"]["string"], R"({"selectedCarID":"brumix13","bgm":false,"sfx":true})");
    // A proper entry in the same form as the others, which has to survive next to the bad one.
    prefs["Vexbrum.NicknameInputFieldPreferenceKey"] = {{"string", "Ann"}};
    // A bare number where the other entries are objects holding a "string": this is the single
    // entry the next start drops.
    prefs["Other"] = 5;
    std::ofstream(d / "prefs.json") << prefs.dump();
    // Temporaries of a write that was killed, and one of a process that still runs.
    const pid_t child = ::fork();
    // _exit ends the child without running the exit handlers or flushing the output buffers it
    // inherited from the test process.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for, so its id stands for a writer that is gone, while the test's
    // own id belongs to a process that lives through the whole run. The ending of each file name
    // is what tells the two apart.
    const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
    for (const std::string& name : {"VexSave.sav.tmp-" + dead, "prefs.json.tmp-" + dead, "prefs.json.tmp-" + alive})
        std::ofstream(d / name) << "{";

    const auto r = RunGame(d, {});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto after = nlohmann::json::parse(ReadFile(d / "prefs.json"));
    // The music switched off by the script is still off, so one bad entry did not reset the whole
    // file.
    EXPECT_EQ(after["Vexbrum.PreferenceKey"], prefs["Vexbrum.PreferenceKey"]) << after.dump();
    EXPECT_EQ(after["Vexbrum.NicknameInputFieldPreferenceKey"]["string"], "Ann") << after.dump();
    EXPECT_FALSE(after.contains("Other"));
    EXPECT_FALSE(fs::exists(d / ("VexSave.sav.tmp-" + dead)));
    EXPECT_FALSE(fs::exists(d / ("prefs.json.tmp-" + dead)));
    EXPECT_TRUE(fs::exists(d / ("prefs.json.tmp-" + alive))) << "it may still be being written";
}

TEST(GameBinary, SigtermQuitsCleanlyAfterSaving) {
    DataDir d;
    // No time limit is given, so the game runs until it is told to stop.
    vx::test::BackgroundProcess game("vexbrum", {"--headless", "--realtime", "--data-dir", d.path});
    ASSERT_TRUE(game.WaitForOutput("scene loaded: Lobby", 30)) << game.Output();
    // Removes any save written during the start, so the file found at the end can only come from
    // the quit.
    std::filesystem::remove(d / "VexSave.sav");
    // An exit code of 0 shows that the game ended by itself after the request; a child killed by a
    // signal gives -1 here.
    EXPECT_EQ(game.Stop(30), 0) << game.Output();
    EXPECT_NE(game.Output().find("stop requested"), std::string::npos) << game.Output();
    EXPECT_EQ(ReadFile(d / "VexSave.sav"),
              R"({"filename":"VexSave.sav","coins":0,"score":0.0,"unlockedCars":["brumix13"]})")
        << "the quit step writes the save record";
}
