/*
 * Plays sandbox videos against a world's clock and checks when, and with what result, each caller
 * is answered. In the SandboxVideoAds tests Play steps the World and then passes its unscaled time
 * to the service, whose Update does the loading, the countdown and the answering. The
 * VideoAdsManager tests step the World alone, since the manager is a component that keeps its
 * service going, and they receive just a bool that says whether the video was watched to the end.
 * A video has to load before it can show, one plays at a time, and the next must load again.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "services/ads/SandboxVideoAds.h"
#include "shop/VideoAdsManager.h"
#include "support/LogCapture.h"

using namespace vx::engine;
using namespace vx::services;
using Vexbrum::VideoAdsManager;

namespace {
constexpr double kFrame = 0.1;

// The assets directory and the loaded resources are shared by the whole process, so each test sets
// them anew before it uses its world.
struct AdsWorld {
    AdsWorld() {
        Resources::SetAssetsDir(VX_ASSETS_DIR);
        Resources::Clear();
    }
    World w;
};

// One second to load, three to play, and one until the "Skipped" setting ends the video; the times
// in the tests below follow from these.
std::shared_ptr<SandboxVideoAdsSettings> Settings(const char* result) {
    auto s = std::make_shared<SandboxVideoAdsSettings>();
    s->result = result;
    s->loadSeconds = 1;
    s->videoSeconds = 3;
    s->skipAfterSeconds = 1;
    return s;
}

// Steps the world and the service together until `seconds` of game time have passed.
void Play(World& w, VideoAds& ads, double seconds) {
    // Ten additions of 0.1 give slightly less than 1, so without the small tolerance Play(1.0)
    // would run an eleventh frame.
    for (double t = 0; t < seconds - 1e-9; t += kFrame) {
        // The world goes first, so that Update sees the time of this frame. Update takes the
        // absolute time, not the length of the frame.
        w.Step(kFrame);
        ads.Update(w.unscaledTime);
    }
}
}  // namespace

TEST(SandboxVideoAds, LoadsPlaysItsScreenOnTheClockAndReloads) {
    AdsWorld a;
    SandboxVideoAds ads(Settings("Success"));
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));
    ads.Initialize();
    // One Update without time passing is not enough; the one-second load has to run out first.
    ads.Update(a.w.unscaledTime);
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));
    Play(a.w, ads, 1.2);
    EXPECT_TRUE(ads.IsReady("rewardedVideo"));
    EXPECT_FALSE(ads.IsReady("otherPlacement"));

    std::optional<ShowResult> result;
    ads.Show("rewardedVideo", [&](ShowResult r) { result = r; });
    EXPECT_FALSE(result);  // never inside Show
    ASSERT_TRUE(ads.IsShowing());
    GameObject* screen = ads.Screen();
    ASSERT_NE(screen, nullptr);
    auto* countdown = screen->transform().Find("Countdown")->gameObject().GetComponent<Text>();
    EXPECT_EQ(countdown->text, "Reward in 3");
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));
    // Half of the three seconds are gone and the text says 2, so the countdown rounds the
    // remaining 1.5 up.
    Play(a.w, ads, 1.5);
    EXPECT_EQ(countdown->text, "Reward in 2");
    EXPECT_FALSE(result);
    // 1.5 + 1.6 = 3.1 seconds, just past the end.
    Play(a.w, ads, 1.6);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, ShowResult::Finished);
    EXPECT_FALSE(ads.IsShowing());
    // The service is done with the screen at once, but the object leaves the world only with the
    // next step.
    a.w.Step(kFrame);
    EXPECT_EQ(a.w.Find("VideoAdScreen"), nullptr);
    EXPECT_FALSE(ads.IsReady("rewardedVideo"));  // the next one loads
    Play(a.w, ads, 1.1);
    EXPECT_TRUE(ads.IsReady("rewardedVideo"));
}

TEST(SandboxVideoAds, TheSettingChoosesHowEveryVideoEnds) {
    const struct {
        const char* setting;
        ShowResult result;
        // Success runs the full three seconds, Skipped stops at skipAfterSeconds, and Failed has
        // no playing time and no screen.
        double endsAfter;  // seconds of play
        bool screen;
    } rows[] = {{"Success", ShowResult::Finished, 3, true},
                {"Skipped", ShowResult::Skipped, 1, true},
                {"Failed", ShowResult::Failed, 0, false}};
    for (const auto& row : rows) {
        AdsWorld a;
        SandboxVideoAds ads(Settings(row.setting));
        ads.Initialize();
        Play(a.w, ads, 1.3);
        std::optional<ShowResult> result;
        ads.Show("rewardedVideo", [&](ShowResult r) { result = r; });
        EXPECT_EQ(ads.Screen() != nullptr, row.screen) << row.setting;
        if (row.endsAfter > 0) {
            // Brackets the end: for Success nothing may have arrived after 2.8 seconds, and the
            // result must be there after 3.2.
            Play(a.w, ads, row.endsAfter - 0.2);
            EXPECT_FALSE(result) << row.setting;
        }
        Play(a.w, ads, 0.4);
        ASSERT_TRUE(result) << row.setting;
        EXPECT_EQ(*result, row.result) << row.setting;
    }
}

TEST(SandboxVideoAds, TheSkipButtonEndsItAsSkippedAndAShowThatCannotPlayFails) {
    AdsWorld a;
    SandboxVideoAds ads(Settings("Success"));
    ads.Initialize();
    std::optional<ShowResult> early;
    {
        vx::test::LogCapture log;
        // A show that cannot play is still answered, but later from Update, so callers meet the
        // same order of events as with a real video.
        ads.Show("rewardedVideo", [&](ShowResult r) { early = r; });  // still loading
    }
    EXPECT_FALSE(early);
    Play(a.w, ads, 1.3);
    ASSERT_TRUE(early);
    EXPECT_EQ(*early, ShowResult::Failed);

    std::optional<ShowResult> result, second;
    ads.Show("rewardedVideo", [&](ShowResult r) { result = r; });
    {
        vx::test::LogCapture log;
        ads.Show("rewardedVideo", [&](ShowResult r) { second = r; });  // one at a time
    }
    Play(a.w, ads, 0.5);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, ShowResult::Failed);
    // Refusing the second show must leave the first one running and unanswered.
    EXPECT_FALSE(result);
    // Calls the button's handler directly. The setting says "Success", so the Skipped result can
    // only come from this click; it arrives with the next Update.
    ads.Screen()->transform().Find("Skip")->gameObject().GetComponent<Button>()->onClick.Invoke();
    Play(a.w, ads, 0.1);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, ShowResult::Skipped);
}

TEST(SandboxVideoAds, SettingsAreChecked) {
    std::string error;
    EXPECT_TRUE(Settings("Success")->Validate(error));
    EXPECT_FALSE(Settings("Maybe")->Validate(error));
    // The error has to quote the bad value, so that whoever edits the settings can find it.
    EXPECT_NE(error.find("Maybe"), std::string::npos);
    auto twice = Settings("Success");
    twice->placements = {"a", "a"};
    EXPECT_FALSE(twice->Validate(error));
    // The shipped settings load and pass.
    AdsWorld a;
    // Needs the assets directory that AdsWorld has just set.
    auto shipped = Resources::Load<SandboxVideoAdsSettings>("Ads/SandboxVideoAds");
    ASSERT_TRUE(shipped);
    EXPECT_TRUE(shipped->Validate(error)) << error;
    EXPECT_EQ(shipped->result, "Success");
}

namespace {
// The object stays inactive until the asset name is set, because the manager reads its settings on
// activation, before any frame runs.
VideoAdsManager* MakeManager(World& w, const std::string& asset = "Ads/SandboxVideoAds") {
    GameObject* go = w.CreateGameObject("Shell");
    go->SetActive(false);
    auto* m = go->AddComponent<VideoAdsManager>();
    m->settingsAsset = asset;
    go->SetActive(true);
    return m;
}
}  // namespace

TEST(VideoAdsManager, PaysOnlyForAVideoWatchedToTheEnd) {
    AdsWorld a;
    VideoAdsManager* m = MakeManager(a.w);
    std::vector<bool> answers;
    m->ShowRewardedVideo([&](bool ok) { answers.push_back(ok); });  // nothing ready yet
    // Unlike the service, the manager refuses within the call itself.
    EXPECT_EQ(answers, std::vector<bool>{false});                   // at once
    ASSERT_TRUE(a.w.RunUntil([&] { return m->IsRewardedVideoReady(); }, 5));
    m->ShowRewardedVideo([&](bool ok) { answers.push_back(ok); });
    // Refused and not queued, so its false arrives before the answer to the earlier request that
    // is still playing.
    m->ShowRewardedVideo([&](bool ok) { answers.push_back(ok); });  // one is playing
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    // Waits for the third answer. If it does not come in time the comparison below fails, so the
    // result of RunUntil needs no check of its own.
    a.w.RunUntil([&] { return answers.size() == 3; }, 10);
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true}));

    // A skipped video answers false.
    ASSERT_TRUE(a.w.RunUntil([&] { return m->IsRewardedVideoReady(); }, 5));
    m->ShowRewardedVideo([&](bool ok) { answers.push_back(ok); });
    a.w.RunFrames(2);
    // The cast holds because these settings make the manager use the sandbox service.
    static_cast<SandboxVideoAds*>(m->Service())->Skip();
    a.w.RunUntil([&] { return answers.size() == 4; }, 10);
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, false}));
}

TEST(VideoAdsManager, BadSettingsLeaveItWithoutVideosAndADestroyedManagerCallsNobody) {
    AdsWorld a;
    {
        vx::test::LogCapture log;
        VideoAdsManager* broken = MakeManager(a.w, "Ads/NoSuchSettings");
        // Checked without a single step, so the missing settings are noticed and logged on
        // activation.
        EXPECT_TRUE(log.Has("no videos this run"));
        a.w.RunFrames(30);
        EXPECT_FALSE(broken->IsRewardedVideoReady());
        // Starts as true, so a false afterwards proves that the callback really ran.
        bool answer = true;
        broken->ShowRewardedVideo([&](bool ok) { answer = ok; });
        EXPECT_FALSE(answer);
    }
    VideoAdsManager* m = MakeManager(a.w);
    ASSERT_TRUE(a.w.RunUntil([&] { return m->IsRewardedVideoReady(); }, 5));
    int calls = 0;
    m->ShowRewardedVideo([&](bool) { ++calls; });
    a.w.RunFrames(2);
    // Makes sure that a video is on screen; otherwise the checks after the destruction would prove
    // nothing.
    ASSERT_NE(a.w.Find("VideoAdScreen"), nullptr);
    Destroy(&m->gameObject());
    a.w.RunFrames(400);
    // The callback is dropped, not answered with false: whoever asked may be gone along with the
    // manager. The screen must go as well, or it would stay up with nothing left to close it.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(a.w.Find("VideoAdScreen"), nullptr);
}
