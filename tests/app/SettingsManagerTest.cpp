// The "Settings" scene: its switches wired both ways to SettingsManager, reset, leave, quit.
#include "app/ButonToggle.h"
#include "app/PlayerPrefKeys.h"
#include "app/SettingsManager.h"
#include "app/ShellFixture.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

using namespace vx::engine;
using Vexbrum::ButonToggle;
using Vexbrum::GameHandler;

namespace {
// Clicks go through each Button's onClick, so the tests cover the wiring stored in the scene as
// well as the code behind it.
class SettingsManagerTest : public vx::test::ShellFixture {
protected:
    // Preferences a test wants shown must be set before this call. The pointers found here belong
    // to the loaded scene and must not be used once it is left or the world is replaced.
    void Open() {
        ASSERT_TRUE(world->LoadSceneNow("Settings"));
        world->Step(1.0 / 60);  // Start: the display shows the stored values
        music = world->Find("Canvas/MusicToggle")->GetComponent<ButonToggle>();
        sound = world->Find("Canvas/SoundToggle")->GetComponent<ButonToggle>();
        manager = world->Find("SettingsManager")->GetComponent<Vexbrum::SettingsManager>();
    }
    void Click(const char* path) { world->Find(path)->GetComponent<Button>()->onClick.Invoke(); }
    std::string StoredPrefs() { return Prefs::GetString(Vexbrum::PlayerPrefKeys::PreferenceKey); }
    ButonToggle* music = nullptr;
    ButonToggle* sound = nullptr;
    Vexbrum::SettingsManager* manager = nullptr;
};
}  // namespace

TEST_F(SettingsManagerTest, OpeningShowsTheStoredValues) {
    GameHandler::Instance()->preference.bgm = false;
    Open();
    EXPECT_FALSE(music->isOn);
    EXPECT_TRUE(sound->isOn);
    // The first check compares the transforms, the next ones the rectangles that the layout gives
    // on screen.
    EXPECT_EQ(music->knob->position(), music->offPos->position());
    const Rect knob = music->knob->gameObject().GetComponent<RectTransform>()->ScreenRect();
    const Rect mark = music->offPos->gameObject().GetComponent<RectTransform>()->ScreenRect();
    EXPECT_EQ(knob.center(), mark.center()) << "the drawn knob sits on the off mark";
}

TEST_F(SettingsManagerTest, SwitchingMusicOffOnAndAgain) {
    Open();
    AudioManager::Get().AddPlaylist("Menu", {"menu.ogg"});
    Prefs::Flush();
    Click("Canvas/MusicToggle");
    EXPECT_FALSE(music->isOn);
    EXPECT_TRUE(AudioManager::Get().IsPlaylistMuted("Menu")) << "muted at once";
    EXPECT_EQ(StoredPrefs(), R"({"selectedCarID":"brumix13","bgm":false,"sfx":true})");
    // With the click's change flushed, any unsaved change found next must come from the repeated
    // call.
    ASSERT_TRUE(Prefs::Flush());

    manager->SetMusicStatus(false);  // off again: nothing changes, nothing is written
    EXPECT_FALSE(Prefs::HasUnsavedChanges());
    EXPECT_FALSE(music->isOn);

    Click("Canvas/MusicToggle");
    EXPECT_TRUE(music->isOn);
    EXPECT_FALSE(AudioManager::Get().IsPlaylistMuted("Menu"));
    EXPECT_EQ(music->knob->position(), music->onPos->position());

    // Music is on again by now, so the stored text shows that the sound switch leaves bgm alone.
    Click("Canvas/SoundToggle");
    EXPECT_FALSE(sound->isOn);
    EXPECT_TRUE(AudioManager::Get().IsSfxMuted());
    EXPECT_EQ(StoredPrefs(), R"({"selectedCarID":"brumix13","bgm":true,"sfx":false})");
}

TEST_F(SettingsManagerTest, ResetStoresTheDefaultsAndTheSwitchesKeepTheirStateUntilApplied) {
    Open();
    GameHandler* shell = GameHandler::Instance();
    // Coins, owned cars, selected car and music are all moved off their defaults first, so that
    // each value checked below shows the reset at work.
    shell->PlayerData().SetCoins(900);
    shell->PlayerData().UnlockCar("skidlet");
    shell->preference.selectedCarID = "skidlet";
    Click("Canvas/MusicToggle");
    world->Step(1.0 / 60);
    Click("Canvas/ResetButton");
    // Read from the disk with no flush in between: the reset itself writes the save file.
    EXPECT_EQ(ReadFile(SavePath()), R"({"filename":"VexSave.sav","coins":0,"score":0.0,"unlockedCars":["brumix13"]})");
    EXPECT_EQ(StoredPrefs(), R"({"selectedCarID":"brumix13","bgm":true,"sfx":true})");
    EXPECT_FALSE(music->isOn) << "the switch on screen is not redrawn";
    EXPECT_TRUE(AudioManager::Get().AllPlaylistsMuted()) << "nor is the music switched back on";
    // The next start applies what is stored.
    Restart();
    // Called for its effect alone: Restart cleared the old shell, and this call makes the new one.
    GameHandler::Instance();
    EXPECT_FALSE(AudioManager::Get().AllPlaylistsMuted());
}

TEST_F(SettingsManagerTest, LeaveGoesToTheLobbyAndQuitAsksToEnd) {
    Open();
    // Quit comes first because it only raises a request: the scene stays loaded and its leave
    // button still works. The other order would look for the quit button after its scene had gone.
    Click("Canvas/QuitButton");
    EXPECT_TRUE(Application::IsQuitRequested());
    Click("Canvas/LeaveButton");
    // The change of scene gets one step to take effect.
    world->Step(1.0 / 60);
    EXPECT_EQ(world->GetActiveScene()->name(), "Lobby");
}
