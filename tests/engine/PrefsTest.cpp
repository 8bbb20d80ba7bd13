#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "support/LogCapture.h"
#include "support/Recorder.h"

using namespace vx::engine;
namespace fs = std::filesystem;

namespace {
int CountErrors(const std::function<void()>& f) {
    vx::test::LogCapture log;
    f();
    return log.Count(LogLevel::Error);
}
}  // namespace

TEST(Prefs, ValuesKeepTheirTypeAcrossARestart) {
    const auto dir = vx::test::MakeTempDir("vx-prefs");
    Prefs::Load(dir);
    Prefs::SetString("s", "text \"quoted\"");
    Prefs::SetInt("i", -7);
    Prefs::SetFloat("f", 0.25f);
    ASSERT_TRUE(Prefs::Flush());
    Prefs::Load(dir);
    EXPECT_EQ(Prefs::GetString("s"), "text \"quoted\"");
    EXPECT_EQ(Prefs::GetInt("i"), -7);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("f"), 0.25f);
    EXPECT_EQ(Prefs::GetInt("s", 3), 3) << "a string is not an int";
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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    std::string error;
    EXPECT_FALSE(Files::WriteAtomic(dir + "/no/such/dir/f", "x", &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    fs::remove_all(dir);
}
