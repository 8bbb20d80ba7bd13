// VexScriptableObject: loading, the frame-collapsed save routine, bad files and bad folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/VexScriptableObject.h"
#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "support/Recorder.h"
#include "support/LogCapture.h"

using namespace vx::engine;
namespace fs = std::filesystem;

namespace VexScripts {

// A small record with one number and one string. The order of the Field calls is the key order the
// tests expect in the saved JSON, after the filename.
class GarageRecord : public VexScriptableObject {
    VX_TYPE(GarageRecord, VexScriptableObject)
public:
    // No loaded text in these tests uses this default or the owner's, so a member that still holds
    // one was not touched by the load.
    int slots = 4;
    std::string owner = "nobody";
    static void Describe(Describer<GarageRecord>& d) {
        d.Field("slots", &GarageRecord::slots);
        d.Field("owner", &GarageRecord::owner);
    }
};
VX_REGISTER(GarageRecord)

namespace {
std::string ReadFile(const std::string& p) {
    std::string s;
    Files::ReadText(p, s);
    return s;
}

class VexScriptableObjectTest : public ::testing::Test {
protected:
    // The data folder and the filename are both set before OnEnable, because savePath has to hold
    // them afterwards. A test that moves the data folder calls OnEnable again for the same reason.
    void SetUp() override {
        dir = vx::test::MakeTempDir("vx-save");
        Application::SetPersistentDataPath(dir);
        record.filename = "Garage.sav";
        record.OnEnable();
        context = world.CreateGameObject("Saver")->AddComponent<vx::test::Recorder>();
    }
    void TearDown() override { fs::remove_all(dir); }
    // The capture lives only inside this call, so errors logged before or after f are not counted.
    int CountErrors(const std::function<void()>& f) {
        vx::test::LogCapture log;
        f();
        return log.Count(LogLevel::Error);
    }
    std::string dir;
    World world;
    GarageRecord record;
    // Made through world and not owned here. Its enabled and active state decides whether a queued
    // save can still run.
    vx::test::Recorder* context = nullptr;
};
}  // namespace

TEST_F(VexScriptableObjectTest, SavePathIsTheDataFolderAndTheFileName) {
    EXPECT_EQ(record.savePath, dir + "/Garage.sav");
    EXPECT_FALSE(record.saving);
}

TEST_F(VexScriptableObjectTest, ThreeSavesInOneFrameWriteTwiceAndTheLastValuesWin) {
    record.slots = 1;
    record.Save(*context);
    EXPECT_EQ(record.writeCount(), 1u) << "the first write is immediate";
    EXPECT_EQ(ReadFile(record.savePath), R"({"filename":"Garage.sav","slots":1,"owner":"nobody"})");
    record.slots = 2;
    // The first save wrote at once. This one and the next only leave a single write waiting, and
    // that write takes the values found at the end of the frame: 3 goes to the file, 2 never does.
    record.Save(*context);
    record.slots = 3;
    record.Save(*context);
    EXPECT_EQ(record.writeCount(), 1u);
    EXPECT_TRUE(record.savingQueued);
    world.Step(1.0 / 60);
    EXPECT_EQ(record.writeCount(), 2u) << "one more write at the end of the frame";
    EXPECT_EQ(ReadFile(record.savePath), R"({"filename":"Garage.sav","slots":3,"owner":"nobody"})");
    // Extra frames show that the routine has ended: nothing is written again and both flags are
    // back to false.
    world.RunFrames(3);
    EXPECT_EQ(record.writeCount(), 2u);
    EXPECT_FALSE(record.saving);
    EXPECT_FALSE(record.savingQueued);
}

TEST_F(VexScriptableObjectTest, LoadingTakesNamedMembersAndLeavesTheRest) {
    GarageRecord before;
    EXPECT_FALSE(record.LoadFromFile()) << "no file";
    EXPECT_EQ(record.slots, 4);
    EXPECT_EQ(record.owner, "nobody");

    // The file names owner and a key the record does not have. The load still succeeds, owner
    // changes, and slots keeps its 4.
    std::ofstream(record.savePath) << R"({"owner": "Ann", "unknown": [1, 2]})";
    EXPECT_TRUE(record.LoadFromFile());
    EXPECT_EQ(record.owner, "Ann");
    EXPECT_EQ(record.slots, 4);
    EXPECT_TRUE(record.LoadFromJsonString(R"({"slots": 9, "owner": "Bo"})"));
    EXPECT_EQ(record.slots, 9);
}

TEST_F(VexScriptableObjectTest, AnUnreadableFileIsKeptAsideBeforeAnythingOverwritesIt) {
    // Broken syntax, valid JSON that is not an object, a member of the wrong type, and an empty
    // file all have to fail in the same way.
    const std::vector<std::string> bad = {"{not json", "[1, 2]", R"({"slots": "many"})", ""};
    for (const std::string& text : bad) {
        // Clears the copy set aside in the previous round, as the count below must be 1 for each
        // text.
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        std::ofstream(record.savePath) << text;
        EXPECT_EQ(CountErrors([&] { EXPECT_FALSE(record.LoadFromFile()) << text; }), 1) << text;
        EXPECT_FALSE(fs::exists(record.savePath)) << text;
        int aside = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 can match only at the start, so this is a prefix test.
            if (name.rfind("Garage.sav.corrupt-", 0) == 0) {
                ++aside;
                EXPECT_EQ(ReadFile(e.path().string()), text);
            }
        }
        EXPECT_EQ(aside, 1) << text;
    }
}

TEST_F(VexScriptableObjectTest, AHugeDamagedFileIsLoggedInOneShortLineAndKeptAside) {
    // With 64 bytes to spare, the first two texts stay under the read limit and fail on their
    // content. The third is 3 bytes over it and fails on size alone, as its JSON would be valid.
    const std::size_t big = Files::MaxReadBytes - 64;
    const std::vector<std::string> bad = {
        std::string(big, ' ') + "#",                          // spaces and one junk byte
        R"({"owner": ")" + std::string(big, 'x'),             // an unterminated string
        std::string(Files::MaxReadBytes + 1, ' ') + "{}",     // valid, but no save is this big
    };
    for (const std::string& text : bad) {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        std::ofstream(record.savePath) << text;
        vx::test::LogCapture log;
        EXPECT_FALSE(record.LoadFromFile());
        ASSERT_EQ(log.Count(LogLevel::Error), 1) << text.size();
        EXPECT_LT(log.Errors()[0].size(), 600u) << log.Errors()[0].substr(0, 600);
        EXPECT_EQ(record.owner, "nobody");
        // Stays 0 when no copy is found. No text here is empty, so the one comparison below covers
        // both a missing copy and a shortened one.
        std::uintmax_t asideSize = 0;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("Garage.sav.corrupt-", 0) == 0) asideSize = fs::file_size(e.path());
        EXPECT_EQ(asideSize, text.size()) << "kept aside whole";
    }
}

TEST_F(VexScriptableObjectTest, AnUnwritableFolderLogsOnceAndLaterSavesStillTry) {
    // A plain file in the middle of the path makes the folder impossible to create for root as
    // well, which read-only permissions would not.
    const std::string blocked = dir + "/blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    Application::SetPersistentDataPath(blocked + "/data");
    record.OnEnable();
    int errors = CountErrors([&] {
        // The step after each save lets the routine finish, so every round is a fresh attempt and
        // not a queued one. Three attempts fail, but only one error is expected.
        for (int i = 0; i < 3; ++i) {
            record.Save(*context);
            world.Step(1.0 / 60);
        }
    });
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(record.lastWriteFailed());
    EXPECT_EQ(record.writeCount(), 0u);

    // The folder becomes usable without another OnEnable: the next save has to recover by itself
    // and clear the failure mark.
    fs::remove(blocked);
    fs::create_directories(blocked + "/data");
    record.owner = "saved at last";
    record.Save(*context);
    EXPECT_EQ(record.writeCount(), 1u);
    EXPECT_FALSE(record.lastWriteFailed());
    EXPECT_NE(ReadFile(record.savePath).find("saved at last"), std::string::npos);
}

TEST_F(VexScriptableObjectTest, AContextDisabledMidSaveDoesNotBlockLaterSaves) {
    record.Save(*context);
    record.Save(*context);  // queued behind the running save
    // The first save has written once, and the queued second write is lost with the routine. The
    // save of 11 must therefore be write number 2. If the record still believed a save was
    // running, it would only queue and the count would stay at 1.
    context->SetEnabled(false);  // drops the routine before the end of the frame
    world.Step(1.0 / 60);
    context->SetEnabled(true);
    record.slots = 11;
    record.Save(*context);
    EXPECT_EQ(record.writeCount(), 2u);
    EXPECT_NE(ReadFile(record.savePath).find("\"slots\":11"), std::string::npos);

    // An inactive context cannot run the routine: the write happens at once instead.
    context->gameObject().SetActive(false);
    record.slots = 12;
    record.Save(*context);
    EXPECT_EQ(record.writeCount(), 3u);
    EXPECT_FALSE(record.saving);
}

}  // namespace VexScripts
