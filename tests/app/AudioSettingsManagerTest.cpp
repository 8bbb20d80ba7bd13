// AudioSettingsManager with AudioButtons and AudioButtonsSync: their own keys, applied at once.
#include "app/AudioButtons.h"
#include "app/AudioButtonsSync.h"
#include "app/AudioSettingsManager.h"
#include "app/ShellFixture.h"
#include "app/TypedPrefs.h"
#include "engine/ui/Toggle.h"

using namespace vx::engine;
using Vexbrum::AudioSettingsManager;

namespace {
// Adds a manager on request rather than in the set-up, so that a test can store values first or go
// without a manager.
class AudioSettingsManagerTest : public vx::test::ShellFixture {
protected:
    AudioSettingsManager* Make() {
        auto* m = world->CreateGameObject("Audio")->AddComponent<AudioSettingsManager>();
        // One frame lets the manager's start-up run, so callers see its stored values already
        // applied.
        world->Step(1.0 / 60);
        return m;
    }
};
}  // namespace

TEST_F(AudioSettingsManagerTest, FirstStartStoresBothOnAndLaterStartsApplyTheStoredValues) {
    AudioSettingsManager* m = Make();
    ASSERT_EQ(AudioSettingsManager::Instance(), m);
    // The fallback -1 tells a missing key from a stored 0 or 1.
    EXPECT_EQ(Prefs::GetInt("Vexbrum.Typed.BgmStatus", -1), 1);
    EXPECT_EQ(Prefs::GetInt("Vexbrum.Typed.SfxStatus", -1), 1);
    EXPECT_TRUE(m->BgmStatus());

    Vexbrum::AudioButtons* buttons = world->CreateGameObject("Buttons")->AddComponent<Vexbrum::AudioButtons>();
    buttons->ToggleSfx(false);
    EXPECT_TRUE(AudioManager::Get().IsSfxMuted());
    EXPECT_EQ(Prefs::GetInt("Vexbrum.Typed.SfxStatus"), 0);

    Restart();
    // Cleared by hand, so that the mute seen below can only come from the stored 0.
    AudioManager::Get().SetSfxMuted(false);
    m = Make();
    EXPECT_FALSE(m->SfxStatus());
    EXPECT_TRUE(AudioManager::Get().IsSfxMuted()) << "applied when it starts";
    EXPECT_FALSE(AudioManager::Get().AllPlaylistsMuted());
}

TEST_F(AudioSettingsManagerTest, SyncShowsTheStoredSwitchesWithoutEchoAndADuplicateGoes) {
    AudioSettingsManager* m = Make();
    m->SetBgmStatus(false);
    EXPECT_TRUE(AudioManager::Get().AllPlaylistsMuted());

    GameObject* copy = world->CreateGameObject("AudioCopy");
    copy->AddComponent<AudioSettingsManager>();
    // A Ref turns empty when its object is destroyed, which the plain pointer could not show.
    Ref<GameObject> copyRef(copy);
    world->Step(1.0 / 60);
    EXPECT_FALSE(copyRef);
    EXPECT_EQ(AudioSettingsManager::Instance(), m);

    GameObject* screen = world->CreateGameObject("Screen");
    auto* bgm = world->CreateGameObject("Bgm")->AddComponent<Toggle>();
    int echoes = 0;
    // Listens before the sync component exists, so a change event raised while it sets the toggle
    // would be counted.
    bgm->onValueChanged.AddListener([&](bool) { ++echoes; });
    auto* sync = screen->AddComponent<Vexbrum::AudioButtonsSync>();
    sync->bgmToggle.Reset(bgm);  // no sfx toggle on this screen
    world->Step(1.0 / 60);
    EXPECT_FALSE(bgm->isOn);
    EXPECT_EQ(echoes, 0);
}

// Without a manager a button press must neither mute anything nor leave a stored value that a
// later start would apply.
TEST_F(AudioSettingsManagerTest, ButtonsWithoutAManagerDoNothing) {
    auto* buttons = world->CreateGameObject("Buttons")->AddComponent<Vexbrum::AudioButtons>();
    buttons->ToggleBgm(false);
    EXPECT_FALSE(AudioManager::Get().AllPlaylistsMuted());
    EXPECT_FALSE(Vexbrum::TypedPrefs::HasKey("BgmStatus"));
}

TEST_F(AudioSettingsManagerTest, AnUnreadableStoredSwitchIsResetToOnNotReadAsOff) {
    // Another kind under the key, or an integer that is no switch: each is logged and reset.
    const std::vector<std::function<void()>> stored = {
        [] { Prefs::SetString("Vexbrum.Typed.BgmStatus", "1"); },
        [] { Prefs::SetFloat("Vexbrum.Typed.BgmStatus", 0.0f); },
        [] { Prefs::SetInt("Vexbrum.Typed.BgmStatus", 2); },
    };
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Each case needs a fresh start with the bad value in place before Make, because the
        // manager reads it as it starts.
        Restart();
        stored[i]();
        AudioSettingsManager* m = nullptr;
        // Make runs inside the capture because the error is logged during start-up; `m` is filled
        // by reference for the checks that follow.
        EXPECT_EQ(Logged(LogLevel::Error, [&] { m = Make(); }).size(), 1u) << "case " << i;
        EXPECT_TRUE(m->BgmStatus()) << "case " << i;
        EXPECT_FALSE(AudioManager::Get().AllPlaylistsMuted()) << "case " << i;
        EXPECT_EQ(Prefs::GetInt("Vexbrum.Typed.BgmStatus", -1), 1) << "case " << i << ": the default is stored";
    }
}
