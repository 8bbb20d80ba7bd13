// Sound as a player hears it: the settings' music and sound switches silence the mix, scenes
// play their music, clicks and car events make their effects, and a headless run stays silent.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/AudioSettingsManager.h"
#include "app/Preference.h"
#include "car/CarHealth.h"
#include "car/CarMovement.h"
#include "car/CarTestWorld.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/physics/Collision.h"
#include "engine/ui/Button.h"
#include "presentation/CarAudio.h"
#include "presentation/SceneMusic.h"

using namespace vx::engine;
using namespace Vexbrum;

namespace {
// A device that plays nowhere: the test pulls the mix itself.
struct FakeOutput : AudioOutput {
    // The mixer needs a rate even though no device pulls it. Peak reads the mixer's output rate to
    // turn seconds into frames.
    int SampleRate() const override { return 48000; }
};

// Mixes the given time in blocks and returns the loudest absolute sample. Mixing is also what
// moves the voices on, so each call uses up that much sound. Time is rounded up to whole blocks:
// 0.3 s at 48000 is 14400 frames, which takes 29 blocks of 512, or 14848 frames.
float Peak(double seconds) {
    AudioMixer& m = AudioManager::Get().mixer();
    // Mix counts frames, and each frame holds two samples, so 512 frames need 1024 floats.
    std::vector<float> buf(2 * 512);
    float peak = 0;
    for (int done = 0; done < static_cast<int>(seconds * m.outputRate()); done += 512) {
        m.Mix(buf.data(), 512);
        for (float s : buf) peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

// The AudioManager is one shared object that outlives a test, so it is reset on both sides to keep
// voices, switches and playlist from leaking into the next. The output is set after the reset,
// because a manager that has just been reset mixes nothing.
struct SoundWorld : vx::test::CarTestWorld {
    SoundWorld() {
        AudioManager::Get().Reset();
        AudioManager::Get().SetOutput(std::make_unique<FakeOutput>());
    }
    // This body runs before the base class tears the world down, so objects that go with the world
    // meet a manager already reset.
    ~SoundWorld() { AudioManager::Get().Reset(); }
};
}  // namespace

TEST(Sound, TheSettingsSwitchesSilenceMusicAndEffectsInTheMix) {
    SoundWorld t;
    ASSERT_TRUE(t.world.LoadSceneNow("Lobby"));
    t.world.Step(1.0 / 60);
    AudioManager& audio = AudioManager::Get();
    EXPECT_EQ(audio.playingPlaylist(), "Menu") << "the lobby plays its music";
    EXPECT_EQ(audio.mixer().VoiceCount(AudioMixer::Bus::Music), 1);
    EXPECT_GT(Peak(0.3), 0.05f);

    auto* settings = t.world.CreateGameObject("Audio")->AddComponent<AudioSettingsManager>();
    t.world.Step(1.0 / 60);
    settings->SetBgmStatus(false);
    // The comparison is with exactly zero: the switch has to mute the very next block, without a
    // fade.
    EXPECT_EQ(Peak(0.3), 0.0f) << "music off: silent at once";
    EXPECT_TRUE(audio.PlaySfx("explosion"));
    EXPECT_GT(Peak(0.2), 0.05f) << "effects still sound";
    settings->SetSfxStatus(false);
    EXPECT_EQ(Peak(0.2), 0.0f) << "sound off: the running explosion goes quiet too";
    // PlaySfx tells whether the effect was accepted, so it returns false while sound is off.
    EXPECT_FALSE(audio.PlaySfx("hit"));
    // Effects are still off here, so what is heard next can only be music.
    settings->SetBgmStatus(true);
    EXPECT_GT(Peak(0.3), 0.05f) << "music back, still in time";

    // Effects are about to be switched on again, and a leftover explosion would spoil the silence
    // expected below. About 0.7 s of it has been mixed so far, and this brings it to 2.2 s.
    Peak(1.5);  // the explosion runs out
    // The settings scene's record drives the same two switches.
    Preference pref;
    // Both values are the opposite of the current switches, so applying the record has to change
    // each of them.
    pref.bgm = false;
    pref.sfx = true;
    pref.ApplySoundPreference();
    EXPECT_EQ(Peak(0.2), 0.0f);
    EXPECT_TRUE(audio.PlaySfx("pickup"));
    EXPECT_GT(Peak(0.1), 0.05f);
}

TEST(Sound, AClickSoundsAndAMissingSoundIsAPlaceholderReportedOnce) {
    SoundWorld t;
    // Capturing starts before the first sound, so the single warning expected below also shows
    // that the click raised none.
    vx::test::LogCapture log;
    auto* button = t.world.CreateGameObject("Play")->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    button->OnPointerClick();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(AudioManager::Get().mixer().VoiceCount(AudioMixer::Bus::Sfx), 1);
    EXPECT_GT(Peak(0.05), 0.05f);

    // An unknown name still counts as played. The second call checks that the warning comes once
    // per name and not once per play.
    EXPECT_TRUE(AudioManager::Get().PlaySfx("kazoo"));
    EXPECT_TRUE(AudioManager::Get().PlaySfx("kazoo"));
    EXPECT_GT(Peak(0.05), 0.01f) << "heard as a placeholder";
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Has("kazoo"));
}

TEST(Sound, CarEventsMakeTheirEffectsFadingWithDistanceFromTheCamera) {
    SoundWorld t;
    t.LoadArena();
    GameObject* rig = t.world.Instantiate("CameraRig");
    GameObject* car = t.SpawnFree("brumix13", {0, 0.6f, 0}, 0);
    Transform& cam = rig->transform().Find("Pivot/MainCamera")->gameObject().transform();
    // The camera hangs off the rig's root, so the rig is placed by subtracting this offset, which
    // puts the camera itself on the chosen point.
    const Vector3 camOffset = cam.position() - rig->transform().position();
    rig->transform().SetPosition(car->transform().position() - camOffset);  // the camera at the car
    auto* audio = car->GetComponent<CarAudio>();
    AudioMixer& mixer = AudioManager::Get().mixer();
    EXPECT_NE(audio->engineLoop(), 0u);
    EXPECT_TRUE(mixer.IsPlaying(audio->engineLoop()));
    // Later counts are relative to this one. Nothing pulls the mix in this test, so added effects
    // do not run out and each one stays in the count.
    const int engineOnly = mixer.VoiceCount(AudioMixer::Bus::Sfx);

    // A boost, a hit and a pickup each add one effect.
    car->GetComponent<CarMovement>()->Boost();
    EXPECT_EQ(mixer.VoiceCount(AudioMixer::Bus::Sfx), engineOnly + 1);
    car->GetComponent<CarHealth>()->ReduceHealth(10);
    EXPECT_EQ(mixer.VoiceCount(AudioMixer::Bus::Sfx), engineOnly + 2);
    t.world.RunFrames(2);  // the applied reduction comes back within the hit interval: no second hit
    EXPECT_EQ(mixer.VoiceCount(AudioMixer::Bus::Sfx), engineOnly + 2);
    Collision c;
    VexScripts::Events::VexMessagingExtensions::BroadcastEvent(
        car, VexScripts::Events::GameMessages::EventOnCarContactInteractableEnter, c);
    EXPECT_EQ(mixer.VoiceCount(AudioMixer::Bus::Sfx), engineOnly + 3);

    // Distance: full near the camera, fading, silent beyond hearing.
    EXPECT_FLOAT_EQ(audio->DistanceVolume(), 1);
    // This puts the camera 200 units from the car along Z, where the volume must be exactly zero.
    rig->transform().SetPosition(car->transform().position() + Vector3(0, 0, 200) - camOffset);
    EXPECT_FLOAT_EQ(audio->DistanceVolume(), 0);
    const int before = mixer.VoiceCount(AudioMixer::Bus::Sfx);
    // The wait gets past the hit interval, so that the missing sound is down to distance and not
    // to a hit following too soon.
    t.Seconds(0.3);
    car->GetComponent<CarHealth>()->ReduceHealth(10);
    EXPECT_EQ(mixer.VoiceCount(AudioMixer::Bus::Sfx), before - 0) << "too far to be heard: nothing added";

    // The engine's pitch follows the speed.
    EXPECT_LT(audio->EnginePitchFor(0), audio->EnginePitchFor(10));
    // A speed of 100 gives exactly the top pitch, so the pitch levels off there.
    EXPECT_FLOAT_EQ(audio->EnginePitchFor(100), audio->engineTopPitch);

    // Gone with the car.
    const std::uint32_t loop = audio->engineLoop();
    t.world.Destroy(car);
    t.world.Step(1.0 / 60);
    EXPECT_FALSE(mixer.IsPlaying(loop));
}

TEST(Sound, HeadlessStaysSilent) {
    // The plain world is used instead of SoundWorld because that one sets an output. The resets
    // therefore have to be done by hand.
    vx::test::CarTestWorld t;
    AudioManager::Get().Reset();
    ASSERT_TRUE(t.world.LoadSceneNow("Lobby"));
    t.world.Step(1.0 / 60);
    EXPECT_EQ(AudioManager::Get().playingPlaylist(), "Menu") << "the state is kept";
    // True means the effect was accepted, not that it can be heard.
    EXPECT_TRUE(AudioManager::Get().PlaySfx("hit"));
    EXPECT_EQ(AudioManager::Get().mixer().VoiceCount(), 0) << "but nothing is mixed";
    AudioManager::Get().Reset();
}
