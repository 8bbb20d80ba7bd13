// GameHandler: start-up and quit steps, the files of a first start, bad files, scene changes.
#include <filesystem>
#include <fstream>

#include "analytics/AttributionManager.h"
#include "app/LoadingScreenController.h"
#include "app/NetworkClientSettings.h"
#include "app/PlayerPrefKeys.h"
#include "app/ShellFixture.h"
#include "engine/Scene.h"
#include "shop/IAPManager.h"
#include "shop/VideoAdsManager.h"

using namespace vx::engine;
using Vexbrum::GameHandler;
namespace fs = std::filesystem;

namespace {
// Compared with the file as plain text, so the field order, the spacing and the 0.0 all count.
const char* kDefaultSave = R"({"filename":"VexSave.sav","coins":0,"score":0.0,"unlockedCars":["brumix13"]})";
const char* kDefaultPrefs = R"({"selectedCarID":"brumix13","bgm":true,"sfx":true})";

class GameHandlerTest : public vx::test::ShellFixture {};

// Returns the full paths of the copies set aside from bad saves. rfind with position 0 can match
// only at the start of the name, so it works as a prefix test. Directory order is unspecified, so
// callers should not rely on the order.
std::vector<std::string> CorruptCopies(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("VexSave.sav.corrupt-", 0) == 0) out.push_back(e.path().string());
    return out;
}
}  // namespace

TEST_F(GameHandlerTest, FirstStartWritesExactlyTheDefaults) {
    // Any value other than NeverSleep will do; it shows that start-up changed the setting.
    Screen::sleepTimeout = 30;
    GameHandler* shell = GameHandler::Instance();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->gameObject().GetName(), "GameHandler");
    EXPECT_EQ(ReadFile(SavePath()), kDefaultSave) << "written at once, within the creation step";
    // Preferences must be flushed before their file can be read from disk.
    ASSERT_TRUE(Prefs::Flush());
    const Json prefs = Json::parse(ReadFile(dir + "/prefs.json"));
    // The record is JSON kept inside a JSON string, so dump() adds the quotes and escapes:
    // {"bgm":true} becomes "{\"bgm\":true}". Both sides are parsed, so the layout of the file does
    // not matter.
    EXPECT_EQ(prefs, Json::parse(std::string(R"({"Vexbrum.PreferenceKey": {"string": )") +
                                 Json(kDefaultPrefs).dump() + "}}"));
    EXPECT_EQ(shell->PlayerData().Coins(), 0);
    EXPECT_TRUE(shell->PlayerData().IsCarUnlocked("brumix13"));
    EXPECT_EQ(shell->preference.selectedCarID, "brumix13");
    EXPECT_FALSE(AudioManager::Get().AllPlaylistsMuted());
    EXPECT_FALSE(AudioManager::Get().IsSfxMuted());

    // Device settings and the hosted managers.
    EXPECT_EQ(Screen::sleepTimeout, Screen::NeverSleep);
    EXPECT_EQ(Vexbrum::NetworkClientSettings::Resend().quickResends, 3u);
    EXPECT_EQ(Vexbrum::NetworkClientSettings::Resend().sentCountAllowance, 7u);
    EXPECT_NE(shell->GetIAPManager(), nullptr);
    EXPECT_NE(shell->GetVideoAdsManager(), nullptr);
    EXPECT_NE(shell->GetAttributionManager(), nullptr);
    // Counted after the getter was called, so a second manager added on demand would show up here.
    EXPECT_EQ(shell->gameObject().GetComponents<Vexbrum::IAPManager>().size(), 1u);
    // The shell has to sit in this scene to outlive scene changes.
    EXPECT_EQ(shell->gameObject().scene(), &world->DontDestroyScene());
}

TEST_F(GameHandlerTest, ValuesSurviveARestartAndQuitWritesBothRecords) {
    GameHandler* shell = GameHandler::Instance();
    shell->PlayerData().SetCoins(250);
    shell->PlayerData().SetTopScore(987.6);
    shell->PlayerData().UnlockCar("skidlet");
    shell->preference.bgm = false;
    shell->preference.selectedCarID = "skidlet";
    world->Step(1.0 / 60);  // quitting in a later frame than the first save
    world->NotifyApplicationQuit();
    // A save may be put off to the end of the frame, so the file is read only after that phase has
    // run.
    world->RunEndOfFrame();
    EXPECT_EQ(ReadFile(SavePath()),
              R"({"filename":"VexSave.sav","coins":250,"score":987.6,"unlockedCars":["brumix13","skidlet"]})");
    // Parsing the whole file as one value works only while it holds a single line, so this also
    // checks that quitting logged just one event.
    const Json event = Json::parse(ReadFile(dir + "/analytics.jsonl"));
    EXPECT_EQ(event["event"], "VB_UserSessionLength");
    EXPECT_TRUE(event["params"]["Session Length"].is_number_float());
    EXPECT_GE(event["params"]["Session Length"].get<double>(), 0.0);

    Restart();
    // The restart ends the old shell, so the pointer has to be fetched again.
    shell = GameHandler::Instance();
    EXPECT_EQ(shell->PlayerData().Coins(), 250);
    EXPECT_DOUBLE_EQ(shell->PlayerData().TopScore(), 987.6);
    EXPECT_TRUE(shell->PlayerData().IsCarUnlocked("skidlet"));
    EXPECT_EQ(shell->preference.selectedCarID, "skidlet");
    EXPECT_FALSE(shell->preference.bgm);
    EXPECT_TRUE(AudioManager::Get().AllPlaylistsMuted()) << "the stored switch is applied at start";
    EXPECT_TRUE(CorruptCopies(dir).empty());
}

TEST_F(GameHandlerTest, AnUnparsableSaveIsKeptAsideAndBothRecordsReset) {
    GameHandler* shell = GameHandler::Instance();
    // Differs from the default, so the check at the end can tell a reset from preferences that
    // were merely kept.
    shell->preference.sfx = false;
    shell->SavePreferences();
    Restart();
    // The text breaks off after "score", so it cannot be parsed. It is written after the restart
    // and before Instance(), whose start-up reads it; the temporary stream closes the file at the
    // end of the statement.
    std::ofstream(SavePath()) << R"({"coins": 12, "score": )";
    std::vector<std::string> errors = Logged(LogLevel::Error, [] { GameHandler::Instance(); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("VexSave.sav"), std::string::npos) << errors[0];
    const auto copies = CorruptCopies(dir);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFile(copies[0]), R"({"coins": 12, "score": )") << "nothing of the bad file is lost";
    EXPECT_EQ(ReadFile(SavePath()), kDefaultSave);
    EXPECT_EQ(Prefs::GetString(Vexbrum::PlayerPrefKeys::PreferenceKey), kDefaultPrefs);
    EXPECT_TRUE(GameHandler::Instance()->preference.sfx);
}

TEST_F(GameHandlerTest, DeletedPreferencesAloneResetOnlyThePreferences) {
    GameHandler::Instance()->PlayerData().SetCoins(40);
    GameHandler::Instance()->SavePlayerData();  // queued behind the start-up save: end of frame
    world->Step(1.0 / 60);
    GameHandler::Instance()->preference.bgm = false;
    GameHandler::Instance()->SavePreferences();
    // Deleted only after it was saved, so the save file with 40 coins is intact and the
    // preferences are the one record missing.
    Prefs::DeleteKey(Vexbrum::PlayerPrefKeys::PreferenceKey);
    Restart();
    GameHandler* shell = GameHandler::Instance();
    EXPECT_EQ(shell->PlayerData().Coins(), 40);
    EXPECT_TRUE(shell->preference.bgm);
    EXPECT_EQ(Prefs::GetString(Vexbrum::PlayerPrefKeys::PreferenceKey), kDefaultPrefs);
}

TEST_F(GameHandlerTest, AnUnwritableDataDirLogsOneErrorAndTheGameGoesOn) {
    const std::string blocked = dir + "/blocked";
    // A plain file stands where a directory is needed, so the data directory below it cannot be
    // created.
    std::ofstream(blocked) << "x";
    UseDataDir(blocked + "/data");
    std::vector<std::string> errors = Logged(LogLevel::Error, [&] {
        GameHandler* shell = GameHandler::Instance();
        ASSERT_NE(shell, nullptr);
        // Every frame tries a save of its own, yet a single error is expected in total. The last
        // round sets 2 coins, the value checked at the end.
        for (int i = 0; i < 3; ++i) {
            shell->PlayerData().SetCoins(i);
            shell->SavePlayerData();
            world->Step(1.0 / 60);
        }
    });
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(GameHandler::Instance()->PlayerData().Coins(), 2) << "values stay in memory";
}

TEST_F(GameHandlerTest, ADuplicateShellDoesNotRunTheStartUpAgain) {
    GameHandler* shell = GameHandler::Instance();
    shell->PlayerData().SetCoins(77);
    // Read after start-up has done its own save, so a second run of the start-up steps would raise
    // the count.
    const auto writes = shell->PlayerData().writeCount();
    GameObject* copy = world->Instantiate("GameHandler");
    ASSERT_NE(copy, nullptr);
    // `copy` is not used after this frame, because a duplicate may be destroyed in it.
    world->Step(1.0 / 60);
    EXPECT_EQ(GameHandler::Instance(), shell);
    EXPECT_EQ(shell->PlayerData().Coins(), 77);
    EXPECT_EQ(shell->PlayerData().writeCount(), writes);
}

TEST_F(GameHandlerTest, LandingLeadsToTheLobbyAtOnce) {
    ASSERT_TRUE(world->LoadSceneNow("Landing"));
    world->RunFrames(2);
    ASSERT_NE(world->GetActiveScene(), nullptr);
    EXPECT_EQ(world->GetActiveScene()->name(), "Lobby");
    EXPECT_TRUE(GameHandler::InstanceExists());
    // This hop must not put up a loading screen.
    EXPECT_EQ(world->Find("LoadingCanvas"), nullptr);
}

TEST_F(GameHandlerTest, TheLoadingScreenFadesInShowsTipsAndGoesAfterTheLoad) {
    ASSERT_TRUE(world->LoadSceneNow("Landing"));
    world->RunFrames(2);
    GameHandler* shell = GameHandler::Instance();
    shell->LoadScene("Settings", true);
    GameObject* canvas = world->Find("LoadingCanvas");
    ASSERT_NE(canvas, nullptr);
    // `ctl` points into the canvas and dangles once that is destroyed, so the condition below
    // tests this Ref before each use of it.
    Ref<GameObject> canvasRef(canvas);
    auto* ctl = canvas->GetComponent<Vexbrum::LoadingScreenController>();
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(ctl->flavorTextDisplay->text, "") << "no tip before the fade-in ends";
    bool sawTip = false, sawOpaque = false;
    // Samples every frame, because the tip and the opaque overlay are gone again by the time the
    // wait ends. The overlay counts as opaque above 0.95, since no frame need land exactly on 1.
    // If the canvas never goes, the limit of 10 ends the wait and the check on canvasRef fails.
    world->RunUntil([&] {
        if (canvasRef && !ctl->flavorTextDisplay->text.empty()) sawTip = true;
        if (canvasRef && ctl->overlayImage->color.a > 0.95f) sawOpaque = true;
        return !canvasRef;
    }, 10);
    EXPECT_TRUE(sawTip);
    EXPECT_TRUE(sawOpaque);
    EXPECT_FALSE(canvasRef) << "the canvas is destroyed after the fade-out";
    EXPECT_EQ(world->GetActiveScene()->name(), "Settings");
}

TEST_F(GameHandlerTest, WithoutAControllerTheErrorIsLoggedAndTheSceneStillLoads) {
    GameHandler* shell = GameHandler::Instance();
    // Any template without a LoadingScreenController would do; this one stands in for the loading
    // canvas.
    shell->loadingCanvasTemplate = Resources::LoadTemplate("NotificationDialog");
    std::vector<std::string> errors = Logged(LogLevel::Error, [&] {
        shell->LoadScene("Shop", true);
        world->RunUntil([&] { return world->GetActiveScene() && world->GetActiveScene()->name() == "Shop"; }, 5);
        world->RunFrames(2);
    });
    // Comparing the whole list checks the text and also that nothing else was logged.
    EXPECT_EQ(errors, std::vector<std::string>{"[GameHandler] loading screen controller not found."});
    EXPECT_EQ(world->GetActiveScene()->name(), "Shop");
    // The object made from the wrong template must not be left behind in the new scene.
    EXPECT_EQ(world->Find("NotificationDialog"), nullptr);
}

TEST_F(GameHandlerTest, ANetworkSceneGoesThroughTheRoomHookWhenOneIsSet) {
    GameHandler* shell = GameHandler::Instance();
    std::vector<std::string> calls;
    std::function<void()> pending;
    // The hook only records the request and keeps the load for later, as a room would that holds
    // the scene back until it is ready.
    GameHandler::SetNetworkSceneHook([&](const std::string& s, bool async, std::function<void()> load) {
        calls.push_back(s + (async ? " async" : " now"));
        pending = std::move(load);
    });
    shell->LoadNetworkScene("Shop", false);
    world->RunFrames(2);
    EXPECT_EQ(calls, std::vector<std::string>{"Shop now"});
    EXPECT_NE(world->GetActiveScene() ? world->GetActiveScene()->name() : "", "Shop") << "held by the hook";
    // Running the kept function is what finally loads the scene.
    pending();
    world->RunFrames(1);
    EXPECT_EQ(world->GetActiveScene()->name(), "Shop");

    // The hook is static and refers to locals of this test, so it has to be cleared before they go
    // out of scope. Clearing it also sets up the plain load below.
    GameHandler::SetNetworkSceneHook(nullptr);
    shell->LoadNetworkScene("Lobby", false);
    world->RunFrames(1);
    EXPECT_EQ(world->GetActiveScene()->name(), "Lobby") << "without a hook: a plain scene load";
}
