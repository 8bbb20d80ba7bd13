/*
 * Checks how analytics events and the attribution manager reach their services. An AnalyticsEvent
 * picks one of three LogEvent overloads by the number of its parameters; a recorder set as the
 * current service shows which one it took, and without it the events land as JSON lines in the
 * persistent data directory. The current service and that directory are both process-wide, so a
 * test that sets one has to restore it or rely on the next test setting its own. The
 * AttributionManager tests run the component in a World, where it starts with the first Step, and
 * read the outcome from recorded calls and the captured log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "analytics/AnalyticsEvent.h"
#include "analytics/AnalyticsEvents.h"
#include "analytics/AnalyticsKeys.h"
#include "analytics/AttributionManager.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "services/analytics/AnalyticsService.h"
#include "support/LogCapture.h"
#include "support/Recorder.h"

using namespace vx::engine;
using namespace vx::services;
using VexScripts::Analytics::AnalyticsEvent;
namespace Events = VexScripts::Analytics::AnalyticsEvents;
namespace Keys = VexScripts::Analytics::AnalyticsKeys;

namespace {
// Which of the service's three operations each event took.
struct RecordingAnalytics : AnalyticsService {
    std::vector<std::string> calls;
    void LogEvent(const std::string& name) override { calls.push_back(name + "/none"); }
    void LogEvent(const std::string& name, const AnalyticsParameter& p) override { calls.push_back(name + "/one:" + p.first); }
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& ps) override {
        std::string s = name + "/list:";
        // A comma follows each name, the last one too, which is why the expected text is
        // "C/list:x,y,z,".
        for (const auto& p : ps) s += p.first + ",";
        calls.push_back(s);
    }
};

// Points the application at a fresh temporary directory and removes that directory at the end. The
// member is initialized before the constructor body runs, so the path is ready when it is handed
// over.
struct DataDir {
    std::string dir = vx::test::MakeTempDir("vx-analytics");
    DataDir() { Application::SetPersistentDataPath(dir); }
    ~DataDir() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Parses each line as a document of its own; a broken line throws and fails the test, and a
    // missing file gives an empty list. ordered_json keeps the keys in file order, while plain
    // json would sort them.
    std::vector<nlohmann::ordered_json> Lines() const {
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(dir + "/analytics.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::ordered_json::parse(line));
        return out;
    }
};
}  // namespace

TEST(AnalyticsEvent, SendsTheListOneParameterOrTheNameAlone) {
    auto rec = std::make_shared<RecordingAnalytics>();
    AnalyticsService::SetCurrent(rec);
    AnalyticsEvent none("A");
    none.LogEvent();
    EXPECT_TRUE(none.EventLogged());
    AnalyticsEvent one("B");
    one.AddParameter("x", 1);
    one.LogEvent();
    AnalyticsEvent many("C");
    many.AddParameter("x", 1).AddParameter("y", 2.5f).AddParameter("z", "t");
    many.LogEvent();
    // The same event is logged twice: once emptied it takes the name-only route, so the choice is
    // made at each LogEvent and not when parameters are added.
    many.ClearParameters();
    many.LogEvent();
    // Taken out before the checks, so that later tests do not log into this recorder.
    AnalyticsService::SetCurrent(nullptr);
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"A/none", "B/one:x", "C/list:x,y,z,", "C/none"}));
}

TEST(AnalyticsEvent, TheGamesThreeEventsReachTheJsonLinesFileWithTheirTypes) {
    DataDir d;
    AnalyticsEvent::LogUserSessionLength(12.5f);
    AnalyticsEvent::LogUserPurchase("skidlet", 750, 250);
    AnalyticsEvent::LogUserGameData(1600, 80);
    // Read straight after the calls with no flush between, so each event must be in the file when
    // its call returns.
    const auto lines = d.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "VB_UserSessionLength");
    EXPECT_TRUE(lines[0]["params"]["Session Length"].is_number_float());
    EXPECT_EQ(lines[1]["event"], "VB_UserPurchase");
    // Compares the text, which pins the order of the keys and shows the amounts as integers, not
    // as 750.0.
    EXPECT_EQ(lines[1]["params"].dump(), R"({"Item ID":"skidlet","Amount":750,"Remaining Coins After Purchase":250})");
    EXPECT_EQ(lines[2]["event"], Events::UserGameData);
    EXPECT_TRUE(lines[2]["params"][Keys::GameScore].is_number_integer());
    EXPECT_EQ(lines[2]["params"][Keys::GameScore], 1600);
    EXPECT_EQ(lines[2]["params"][Keys::GameCoins], 80);
    EXPECT_TRUE(lines[2]["time"].is_string());
}

TEST(AnalyticsEvent, AFileThatCannotBeWrittenIsLoggedAndTheGameGoesOn) {
    DataDir d;
    // The directory does not exist, so the file cannot be opened for appending.
    Application::SetPersistentDataPath(d.dir + "/missing/deeper");
    vx::test::LogCapture log;
    AnalyticsEvent e(Events::UserGameData);
    e.LogEvent();
    // The flag says that the event was handed on, not that it was stored.
    EXPECT_TRUE(e.EventLogged());
    EXPECT_TRUE(log.Has("cannot append VB_UserGameData"));
    Application::SetPersistentDataPath(d.dir);
}

TEST(AttributionManager, StartsTheServiceInOrderWithoutShowingTheKey) {
    World w;
    vx::test::LogCapture log;
    auto* m = w.CreateGameObject("Shell")->AddComponent<Vexbrum::AttributionManager>();
    EXPECT_FALSE(m->Started());
    // Adding the component does not start it; the first Step does.
    w.Step(1.0 / 60);  // Start
    ASSERT_TRUE(m->Started());
    auto* local = dynamic_cast<LocalAttribution*>(m->Service());
    ASSERT_NE(local, nullptr);
    // The whole list is compared, so the order counts as well as the content. The key shows up by
    // its first five characters only.
    EXPECT_EQ(local->Calls(), (std::vector<std::string>{"developer key Hq2L…", "debug off", "app id com.vexbrum.game",
                                                         "validation receiver AttributionManager",
                                                         "conversion data requested", "app launch tracked"}));
    w.Step(1.0 / 60);
    bool answered = false;
    // The full key must not appear in any captured line, while the answer to the conversion
    // request must appear in one of them.
    for (const auto& [level, line] : log.entries) {
        EXPECT_EQ(line.find("Hq2LmT8vWd4NcRy7PbK3Xe"), std::string::npos) << line;
        answered = answered || line.find("conversion data received (Organic)") != std::string::npos;
    }
    EXPECT_TRUE(answered);
    EXPECT_TRUE(m->Init());  // once per run: a second Init changes nothing
    EXPECT_EQ(local->Calls().size(), 6u);
}

TEST(AttributionManager, AKeyThatIsNot22LettersAndDigitsDoesNotStartIt) {
    // Empty, too short, 22 characters with one that is neither letter nor digit, and 23
    // characters: length and content are each tested alone.
    for (const char* key : {"", "short", "Hq2LmT8vWd4NcRy7PbK3X!", "Hq2LmT8vWd4NcRy7PbK3Xe1"}) {
        World w;
        vx::test::LogCapture log;
        GameObject* go = w.CreateGameObject("Shell");
        // Inactive while the key is set, so the component cannot begin with its default key.
        go->SetActive(false);
        auto* m = go->AddComponent<Vexbrum::AttributionManager>();
        m->devKey = key;
        go->SetActive(true);
        w.Step(1.0 / 60);
        EXPECT_FALSE(m->Started()) << key;
        EXPECT_TRUE(log.Has("Attribution not started")) << key;
    }
}
