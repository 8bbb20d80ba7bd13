/*
 * Runs the preference store and the file helpers below it against real temporary folders. Prefs is
 * reached through static calls, so its state is shared by the whole process: a Prefs test first
 * calls Load with its own folder, and a second Load on that folder stands for a restart. Values
 * are set in memory and reach prefs.json through Flush. Damaged input is checked from three sides:
 * what the getters return, how many errors are logged, and which files are left in the folder.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/Recorder.h"

using namespace vx::engine;
namespace fs = std::filesystem;

namespace {
// Counts the errors logged while f runs. The capture lives for this call alone, so errors from
// earlier steps of a test do not add to the count.
int CountErrors(const std::function<void()>& f) {
    vx::test::LogCapture log;
    f();
    return log.Count(LogLevel::Error);
}

int CountAside(const std::string& dir, const std::string& name) {
    int aside = 0;
    // rfind with start position 0 can match at the front and nowhere else, so this is a prefix
    // test; its bool result adds 0 or 1.
    for (auto& e : fs::directory_iterator(dir)) aside += e.path().filename().string().rfind(name + ".corrupt-", 0) == 0;
    return aside;
}

// The pid of a process that has ended.
pid_t DeadPid() {
    // The child leaves through _exit, which skips the exit handlers and stream flushing it
    // inherited from the test process. The parent then waits for it, because an ended child that
    // has not been waited for still holds its pid and could look alive.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}
}  // namespace

TEST(Prefs, ValuesKeepTheirTypeAcrossARestart) {
    const auto dir = vx::test::MakeTempDir("vx-prefs");
    Prefs::Load(dir);
    Prefs::SetString("s", "text \"quoted\"");
    Prefs::SetInt("i", -7);
    Prefs::SetFloat("f", 0.25f);
    ASSERT_TRUE(Prefs::Flush());
    // Reading the folder again makes the checks below compare values that went through the file,
    // with the quotes escaped and unescaped on the way.
    Prefs::Load(dir);
    EXPECT_EQ(Prefs::GetString("s"), "text \"quoted\"");
    EXPECT_EQ(Prefs::GetInt("i"), -7);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("f"), 0.25f);
    EXPECT_FALSE(Prefs::HasKey("missing"));
    fs::remove_all(dir);
}

TEST(Prefs, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    const auto dir = vx::test::MakeTempDir("vx-prefs");
    std::ofstream(dir + "/prefs.json") << "{ not json";
    EXPECT_EQ(CountErrors([&] { Prefs::Load(dir); }), 1);
    EXPECT_FALSE(Prefs::HasKey("anything"));
    int aside = 0;
    for (auto& e : fs::directory_iterator(dir)) aside += e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0;
    EXPECT_EQ(aside, 1);
    EXPECT_FALSE(fs::exists(dir + "/prefs.json"));
    fs::remove_all(dir);
}

TEST(Prefs, UnwritableFolderLogsOnceKeepsValuesAndRetries) {
    // A folder that does not exist yet stands for one that cannot be written (root can write
    // into read-only folders, so permissions would not test anything under CI).
    const auto base = vx::test::MakeTempDir("vx-prefs");
    const auto dir = base + "/later";
    Prefs::Load(dir);
    Prefs::SetInt("k", 1);
    EXPECT_EQ(CountErrors([] { EXPECT_FALSE(Prefs::Flush()); }), 1);
    // A second change after the failed Flush: it must fail again without a new log line, yet stay
    // in memory, so that the Flush after the folder appears writes 2 and not 1.
    Prefs::SetInt("k", 2);
    EXPECT_EQ(CountErrors([] { EXPECT_FALSE(Prefs::Flush()); }), 0) << "logged once";
    fs::create_directory(dir);
    EXPECT_TRUE(Prefs::Flush());
    Prefs::Load(dir);
    EXPECT_EQ(Prefs::GetInt("k"), 2);
    fs::remove_all(base);
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    const auto dir = vx::test::MakeTempDir("vx-files");
    const std::string path = dir + "/f.txt";
    ASSERT_TRUE(Files::WriteAtomic(path, "one"));
    ASSERT_TRUE(Files::WriteAtomic(path, "two"));
    std::string text;
    ASSERT_TRUE(Files::ReadText(path, text));
    EXPECT_EQ(text, "two");
    // One entry in the folder means f.txt alone is there, with no temporary left beside it after
    // two writes.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    std::string error;
    EXPECT_FALSE(Files::WriteAtomic(dir + "/no/such/dir/f", "x", &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    fs::remove_all(dir);
}

TEST(Prefs, OneUnreadableEntryResetsOnlyItselfAndTheFileIsKeptAside) {
    const auto dir = vx::test::MakeTempDir("vx-prefs");
    // The bad entries fail in different ways. "Other" lacks the object that names its kind, and
    // "twoKinds" names two. 4294967296 is 2^32, which would become 0 if cut to 32 bits;
    // -2147483649 is one below the lowest int; 1e300 is beyond the range of float. "lowest" sits
    // exactly on the limit and must be kept.
    std::ofstream(dir + "/prefs.json") << R"({
        "nickname": {"string": "Ann"},
        "Other": 5,
        "car": {"string": "skidlet"},
        "tooBig": {"int": 4294967296},
        "tooSmall": {"int": -2147483649},
        "huge": {"float": 1e300},
        "twoKinds": {"int": 1, "string": "1"},
        "switch": {"int": 0},
        "lowest": {"int": -2147483648},
        "volume": {"float": 0.5}
    })";
    vx::test::LogCapture log;
    Prefs::Load(dir);
    ASSERT_EQ(log.Count(LogLevel::Error), 1) << "one line for all the bad entries";
    const std::string line = log.Errors()[0];
    for (const char* bad : {"'Other'", "'tooBig'", "'tooSmall'", "'huge'", "'twoKinds'"})
        EXPECT_NE(line.find(bad), std::string::npos) << line;
    EXPECT_EQ(Prefs::GetString("nickname"), "Ann");
    EXPECT_EQ(Prefs::GetString("car"), "skidlet");
    // The default passed is 1, so getting 0 proves the stored value was read and not replaced by
    // the default.
    EXPECT_EQ(Prefs::GetInt("switch", 1), 0);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not give an int constant.
    EXPECT_EQ(Prefs::GetInt("lowest"), -2147483647 - 1);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.5f);
    for (const char* bad : {"Other", "tooBig", "tooSmall", "huge", "twoKinds"}) EXPECT_FALSE(Prefs::HasKey(bad)) << bad;
    EXPECT_EQ(CountAside(dir, "prefs.json"), 1) << "the file as it was is kept";
    // The store writes the entries that read back at once, without the bad ones.
    ASSERT_TRUE(Prefs::Flush());
    const auto written = nlohmann::json::parse(vx::test::ReadFile(dir + "/prefs.json"));
    // The five that remain are nickname, car, switch, lowest and volume.
    EXPECT_EQ(written.size(), 5u) << written.dump();
    EXPECT_EQ(written["nickname"]["string"], "Ann");
    fs::remove_all(dir);
}

TEST(Prefs, AKeyReadAsAnotherKindIsResetNotReadAsADifferentValue) {
    const auto dir = vx::test::MakeTempDir("vx-prefs");
    Prefs::Load(dir);
    Prefs::SetString("s", "1");
    Prefs::SetInt("i", 4);
    Prefs::SetFloat("f", 0.5f);
    // The text "1" could be converted to a number, but the getter must give the caller's default 7
    // instead of 1.
    EXPECT_EQ(CountErrors([] { EXPECT_EQ(Prefs::GetInt("s", 7), 7); }), 1);
    EXPECT_EQ(CountErrors([] { EXPECT_EQ(Prefs::GetString("i", "x"), "x"); }), 1);
    EXPECT_EQ(CountErrors([] { EXPECT_EQ(Prefs::GetInt("f", 2), 2); }), 1);
    for (const char* k : {"s", "i", "f"}) EXPECT_FALSE(Prefs::HasKey(k)) << k << " is reset to its default";
    // The mismatch above removed the key, so this read finds a missing key and returns the default
    // without logging.
    EXPECT_EQ(CountErrors([] { EXPECT_EQ(Prefs::GetInt("s", 7), 7); }), 0) << "logged once";
    fs::remove_all(dir);
}

TEST(Prefs, AHugeOrJunkFileIsRefusedWithABoundedMessage) {
    // Staying 16 bytes under the limit lets the first two cases past the size check and on to the
    // parser: the first text is MaxReadBytes - 15 bytes long. The third, at MaxReadBytes + 2, is
    // over the limit.
    const std::size_t big = Files::MaxReadBytes - 16;
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"spaces and one junk byte", std::string(big, ' ') + "x"},
        {"an unterminated string", "{\"k\": {\"string\": \"" + std::string(big - 32, 'a')},
        {"above the size limit", "{" + std::string(Files::MaxReadBytes, ' ') + "}"},
    };
    for (const auto& c : cases) {
        const auto dir = vx::test::MakeTempDir("vx-prefs");
        std::ofstream(dir + "/prefs.json") << c.text;
        vx::test::LogCapture log;
        Prefs::Load(dir);
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.what;
        // The bound proves the message does not carry the file's text along, which here runs to
        // nearly MaxReadBytes or more.
        EXPECT_LT(log.Errors()[0].size(), 600u) << c.what << ": " << log.Errors()[0].substr(0, 600);
        EXPECT_FALSE(Prefs::HasKey("k")) << c.what;
        EXPECT_EQ(CountAside(dir, "prefs.json"), 1) << c.what;
        fs::remove_all(dir);
    }
}

TEST(Files, StaleTemporariesOfEndedProcessesAreRemovedOthersStay) {
    const auto dir = vx::test::MakeTempDir("vx-files");
    const std::string dead = std::to_string(DeadPid());
    const std::string alive = std::to_string(::getppid());  // our parent runs while we do
    // Two names end in the pid of an ended process and should go. The others must stay: one
    // belongs to a running process, one has a suffix that is no pid, and two are not temporaries
    // at all.
    for (const std::string& name : std::vector<std::string>{"VexSave.sav.tmp-" + dead, "prefs.json.tmp-" + dead, "prefs.json.tmp-" + alive,
                                   "prefs.json.tmp-x", "notes.txt", "VexSave.sav"})
        std::ofstream(dir + "/" + name) << "x";
    vx::test::LogCapture log;
    EXPECT_EQ(Files::RemoveStaleTemporaries(dir), 2);
    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"prefs.json.tmp-" + alive, "prefs.json.tmp-x", "notes.txt", "VexSave.sav"}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    fs::remove_all(dir);
}

TEST(Files, UnusableFoldersAreReportedInOneLine) {
    const auto base = vx::test::MakeTempDir("vx-files");
    std::ofstream(base + "/file") << "x";
    std::string error;
    EXPECT_TRUE(Files::EnsureWritableDir(base + "/new/deeper", &error)) << error;
    // A plain file cannot serve as a folder or as the parent of one, so both paths fail even for
    // root, where a permission check would not.
    for (const std::string& dir : {base + "/file", base + "/file/below"}) {
        error.clear();
        EXPECT_FALSE(Files::EnsureWritableDir(dir, &error)) << dir;
        EXPECT_NE(error.find(dir), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    fs::remove_all(base);
}
