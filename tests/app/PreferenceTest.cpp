// Preference: the stored text, its reset, and the switches it applies.
#include "app/PlayerPrefKeys.h"
#include "app/Preference.h"
#include "app/ShellFixture.h"

using namespace vx::engine;
using Vexbrum::Preference;

namespace {
class PreferenceTest : public vx::test::ShellFixture {};
}

TEST_F(PreferenceTest, SwitchesMapToTheAudioManager) {
    struct Case {
        bool bgm, sfx;
    };
    // The audio manager is shared by the cases, so each one must overwrite what the one before
    // left. From the second case to the third both switches flip, which shows that applying also
    // unmutes.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        AudioManager::Get().AddPlaylist("Menu", {"menu.ogg"});
        Preference p;
        p.bgm = c.bgm;
        p.sfx = c.sfx;
        p.ApplySoundPreference();
        EXPECT_EQ(AudioManager::Get().IsPlaylistMuted("Menu"), !c.bgm);
        EXPECT_EQ(AudioManager::Get().IsSfxMuted(), !c.sfx);
        EXPECT_EQ(AudioManager::Get().PlaySfx("sfx_car_explode"), c.sfx);
    }
}

TEST_F(PreferenceTest, MissingOrUnreadableTextResetsAndStoresTheDefaults) {
    Preference p;
    // Set away from the default, so that true afterwards can only come from the reset.
    p.bgm = false;
    EXPECT_FALSE(p.LoadPreferences());
    EXPECT_TRUE(p.bgm);
    EXPECT_EQ(p.selectedCarID, "brumix13");
    EXPECT_FALSE(AudioManager::Get().AllPlaylistsMuted());

    // The text is valid JSON, but the value has the wrong type. That one bad field resets the
    // whole record, including sfx, which the text does not mention, and the defaults replace the
    // bad text in the store.
    Prefs::SetString(Vexbrum::PlayerPrefKeys::PreferenceKey, R"({"bgm": "loud"})");
    p.sfx = false;
    EXPECT_EQ(Logged(LogLevel::Error, [&] { EXPECT_FALSE(p.LoadPreferences()); }).size(), 1u);
    EXPECT_TRUE(p.sfx);
    EXPECT_EQ(Prefs::GetString(Vexbrum::PlayerPrefKeys::PreferenceKey),
              R"({"selectedCarID":"brumix13","bgm":true,"sfx":true})");

    // A missing key and an unknown one are no failure, and loading applies the mute without a
    // further call.
    Prefs::SetString(Vexbrum::PlayerPrefKeys::PreferenceKey, R"({"sfx": false, "extra": 1})");
    EXPECT_TRUE(p.LoadPreferences());
    EXPECT_FALSE(p.sfx);
    EXPECT_TRUE(p.bgm);
    EXPECT_TRUE(AudioManager::Get().IsSfxMuted());
}
