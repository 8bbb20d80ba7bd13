// LoadingScreenController: the fade loop's last colour and the tips' start and stop.
#include "app/LoadingScreenController.h"
#include "app/ShellFixture.h"

using namespace vx::engine;
using Vexbrum::LoadingScreenController;

namespace {
// The controller's fields are filled by hand instead of from a scene, and a test that changes one
// afterwards must do so before the code that reads it.
class LoadingScreenControllerTest : public vx::test::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        GameObject* go = world->CreateGameObject("Loading");
        overlay = go->AddComponent<Image>();
        tip = world->CreateGameObject("Tip")->AddComponent<Text>();
        tips = std::make_shared<Vexbrum::FlavorTextsAsset>();
        // With two tips the text on screen tells index 0 from the other one.
        tips->flavorText = {"first", "second"};
        ctl = go->AddComponent<LoadingScreenController>();
        ctl->overlayImage.Reset(overlay);
        ctl->flavorTextDisplay.Reset(tip);
        ctl->flavorTexts = tips;
        ctl->transparentColor = {0, 0, 0, 0};
        ctl->originalColor = {1, 0.5f, 0, 1};
    }
    Image* overlay = nullptr;
    Text* tip = nullptr;
    std::shared_ptr<Vexbrum::FlavorTextsAsset> tips;
    LoadingScreenController* ctl = nullptr;
};
}  // namespace

TEST_F(LoadingScreenControllerTest, FadeEndsOnTheLastColourSetInsideTheLoop) {
    const double dt = 1.0 / 60;
    const float duration = 0.11f;  // frames at 0, 1/60, ... 6/60 = 0.1: the last blend is at t = 0.1 / 0.11
    world->Step(dt);  // a frame has run, so the fade's first step adds a real time step
    RoutineHandle h = ctl->StartRoutine(ctl->Fade(ctl->transparentColor, ctl->originalColor, duration));
    EXPECT_EQ(overlay->color, ctl->transparentColor) << "the first blend is set at once";
    int frames = 0;
    // The cap of 100 frames ends the test if the routine never finishes.
    while (h.IsRunning() && frames < 100) {
        world->Step(dt);
        ++frames;
    }
    // This replays the fade's clock to find its last blend: 6/60 = 0.1 is still within 0.11, 7/60
    // = 0.117 is not, so last stays at 0.1. The expected alpha is 0.1 / 0.11 = 0.909 and the
    // expected green 0.455.
    double elapsed = 0, last = 0;
    while (elapsed <= duration) {
        last = elapsed;
        elapsed += dt;
    }
    const Color expected = Color::Lerp(ctl->transparentColor, ctl->originalColor, static_cast<float>(last / duration));
    // StartRoutine made the blend at 0; six steps make those at 1/60 to 6/60, and the seventh
    // passes the duration and ends the routine without a blend.
    EXPECT_EQ(frames, 7);
    EXPECT_FLOAT_EQ(overlay->color.a, expected.a);
    EXPECT_FLOAT_EQ(overlay->color.g, expected.g);
    EXPECT_LT(overlay->color.a, 1.0f) << "no final step sets the target exactly";
}

TEST_F(LoadingScreenControllerTest, TipsStartAfterTheFadeInAndVanishAtOnceOnFadeOut) {
    ctl->fadeTime = 0.05f;
    ctl->flavorTextUpdateTimeInterval = 0.5f;
    ctl->Awake();  // the interval wait is made from the field when the controller is created
    tip->color = {1, 1, 1, 1};
    RoutineHandle in = ctl->StartRoutine(ctl->FadeIn());
    EXPECT_EQ(tip->text, "");
    world->RunUntil([&] { return !in.IsRunning(); }, 1);
    EXPECT_EQ(tip->text, "second") << "the first tip after loading is never the one at index 0";
    // 0.55 s holds one interval of 0.5 s but not two, so the tip changes once.
    world->RunUntil([] { return false; }, 0.55);
    EXPECT_EQ(tip->text, "first");
    RoutineHandle out = ctl->StartRoutine(ctl->FadeOut());
    // No step has run since StartRoutine, so the tip was hidden in the routine's first part,
    // before any waiting.
    EXPECT_EQ(tip->color, ctl->transparentColor);
    EXPECT_FALSE(ctl->showRandomFlavorText.IsRunning());
    const std::string shown = tip->text;
    // This is also far longer than the 0.05 s fade, so the fade-out must have finished by the last
    // check.
    world->RunUntil([] { return false; }, 1.2);
    EXPECT_EQ(tip->text, shown) << "no tip changes after the fade-out began";
    EXPECT_FALSE(out.IsRunning());
}
