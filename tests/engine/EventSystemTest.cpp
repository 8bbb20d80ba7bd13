// Pointer presses reach widgets through the same path a player's fingers take.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/input/MouseFinger.h"
#include "engine/input/ScriptPlayer.h"
#include "support/Process.h"
#include "support/Recorder.h"
#include "engine/ui/BackKeyButton.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"

using namespace vx::engine;

namespace {
// A world with one canvas and a scripted input source. Events are queued with times on the world's
// clock and take effect as the world steps.
struct Ui {
    World world;
    std::shared_ptr<ScriptedInput> input = std::make_shared<ScriptedInput>();
    GameObject* canvas;
    Ui() {
        // The input system is shared by the whole process and not part of the world, so the source
        // has to be registered with it.
        InputSystem::Get().AddSource(input);
        canvas = world.CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
    }
    // Makes a named widget below the canvas, or below the given parent, and returns its W. The
    // position counts from the centre of the canvas: {-200, 0} on a 1280 by 720 screen puts the
    // widget's centre at (440, 360).
    template <class W>
    W* Widget(const char* name, Vector2 pos, Vector2 size, GameObject* parent = nullptr) {
        GameObject* go = world.CreateGameObject(name);
        go->transform().SetParent(&(parent ? parent : canvas)->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        go->AddComponent<Image>();
        return go->AddComponent<W>();
    }
};
}  // namespace

TEST(EventSystem, ClickNeedsPressAndReleaseOnTheSameButton) {
    Ui ui;
    auto* a = ui.Widget<Button>("A", {-200, 0}, {100, 50});
    auto* b = ui.Widget<Button>("B", {200, 0}, {100, 50});
    int clicksA = 0, clicksB = 0;
    a->onClick.AddListener([&] { ++clicksA; });
    b->onClick.AddListener([&] { ++clicksB; });
    const Vector2 centerA = a->GetComponent<RectTransform>()->ScreenRect().center();
    EXPECT_EQ(centerA, Vector2(1280 / 2 - 200, 720 / 2));
    ui.input->Click(0, centerA);
    // The complete click before this is the one that counts. This second press starts on A but is
    // lifted over B, so neither button gets a click from it.
    ui.input->At(0.1, {InputEvent::Kind::PointerDown, 0, centerA});
    ui.input->At(0.2, {InputEvent::Kind::PointerUp, 0, b->GetComponent<RectTransform>()->ScreenRect().center()});
    ui.world.RunFrames(30);
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 0) << "released over another button";
    a->interactable = false;
    // The clock has moved on by now, so the click is placed at the current time and not at 0.
    ui.input->Click(ui.world.time, centerA);
    ui.world.RunFrames(3);
    EXPECT_EQ(clicksA, 1);
}

TEST(EventSystem, PointerOverUiIsReportedPerFinger) {
    Ui ui;
    auto* a = ui.Widget<Button>("A", {0, 0}, {100, 100});
    const Vector2 on = a->GetComponent<RectTransform>()->ScreenRect().center();
    ui.input->TouchDown(0, 3, on);
    // The button covers x 590 to 690 and y 310 to 410, so this finger is on the canvas but off the
    // button, which does not count as being over the UI.
    ui.input->TouchDown(0, 4, {10, 10});
    // A single step, because the touches must still be in their first phase when they are read
    // below.
    ui.world.Step(1.0 / 60);
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(3));
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(4));
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
}

TEST(EventSystem, ScriptTypesIntoAFieldAndEndsTheEdit) {
    Ui ui;
    auto* field = ui.Widget<InputField>("Name", {0, 100}, {300, 50});
    field->text = "Old";
    // "Annabelle" is cut to "Annab". If the typing were added to the old text, the limit would
    // leave "OldAn" instead.
    field->characterLimit = 5;
    std::string ended;
    field->onEndEdit.AddListener([&](std::string t) { ended = t; });
    // One "type" step does the whole edit: it focuses the field, enters the text and ends the
    // edit, so the field has no focus afterwards.
    auto player = ScriptPlayer::FromJson(R"([{"at": 0.1, "type": ["Canvas/Name", "Annabelle"]}])");
    InputSystem::Get().AddSource(player);
    ui.world.RunFrames(30);
    EXPECT_EQ(field->text, "Annab") << "typing replaces the selected text, up to the limit";
    EXPECT_EQ(ended, "Annab");
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(player->failedSteps(), 0);
}

TEST(ScriptPlayer, MalformedScriptsAreRejectedWithAReason) {
    // Each script is paired with a part of the message it must give. Steps count from 1, and a
    // misspelt action such as "clik" is refused, not skipped.
    const std::pair<const char*, const char*> cases[] = {
        {"{}", "a script is a JSON list of steps"},
        {R"([{"click": "A"}])", "step 1: needs \"at\""},
        {R"([{"at": 2, "quit": true}, {"at": 1, "quit": true}])", "step 2: \"at\" goes back in time"},
        {R"([{"at": 1, "type": ["A"]}])", "step 1: \"type\" takes [target path, text]"},
        {R"([{"at": 1, "click": "A", "quit": true}])", "step 1: needs exactly one of"},
        {R"([{"at": 1, "key": "F13"}])", "step 1: unknown key"},
        {R"([{"at": 1, "clik": "A"}])", "step 1: needs exactly one of"},
        {R"([{"at": 1, "press": [1]}])", "step 1: \"press\" takes [x, y] or a target path"},
        {R"([{"at": 1, "release": false}])", "step 1: \"release\" takes [x, y] or a target path or true"},
        {R"([{"at": 1, "press": [1, 2], "over": 1}])", "step 1: \"over\" takes seconds, 0 or more, on a move"},
        {R"([{"at": 1, "move": [1, 2], "over": -1}])", "step 1: \"over\" takes seconds"},
        {R"([{"at": 1, "text": 3}])", "step 1: \"text\" takes the text"},
        {R"([{"at": 1, "screenshot": ""}])", "step 1: \"screenshot\" takes a file name"},
    };
    for (const auto& [text, reason] : cases) {
        try {
            ScriptPlayer::FromJson(text);
            // Reached only if nothing was thrown. The failure is not fatal, so the remaining
            // scripts are still tried.
            ADD_FAILURE() << "accepted " << text;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

TEST(ScriptPlayer, PointerStepsDriveTheMouseFingerPressingWidgetsAndDraggingFrameByFrame) {
    Ui ui;
    auto* play = ui.Widget<Button>("Play", {0, 0}, {200, 80});
    int clicks = 0;
    play->onClick.AddListener([&] { ++clicks; });
    // A path presses the named widget, and "release": true lifts the finger where it is. The drag
    // goes from y 100 to 400 within 0.5 s, and the last release is at x 300 so it can be told from
    // the drag.
    auto player = ScriptPlayer::FromJson(R"([
        {"at": 0.1, "press": "Canvas/Play"}, {"at": 0.1, "release": true},
        {"at": 0.5, "press": [100, 100]}, {"at": 0.5, "move": [100, 400], "over": 0.5},
        {"at": 1.2, "release": [300, 400]}])");
    InputSystem::Get().AddSource(player);
    std::vector<Touch> seen;
    // Touches describe the current frame only, so they are copied after every step until the last
    // release at 1.2 has passed.
    while (ui.world.time < 1.5) {
        ui.world.Step(1.0 / 60);
        for (const Touch& t : Input::touches()) seen.push_back(t);
    }
    EXPECT_EQ(clicks, 1) << "a press and release on the button is one click, through the finger alone";
    EXPECT_EQ(player->failedSteps(), 0);
    // The drag: one finger, moving up a little every frame for half a second, then lifted.
    int moves = 0;
    // Starts below the drag's first y of 100, so the first move passes the upward check too.
    float lastY = 0;
    bool ended = false;
    for (const Touch& t : seen) {
        EXPECT_EQ(t.fingerId, MouseFinger::kFingerId);
        // Only the drag moves at x 100, which keeps the click on the button out of the count.
        if (t.phase == TouchPhase::Moved && t.position.x == 100) {
            EXPECT_GT(t.position.y, lastY);
            // Every move goes somewhere: a first move of nothing would not read as upwards.
            EXPECT_GT(t.deltaPosition.y, 0) << "at y " << t.position.y;
            lastY = t.position.y;
            ++moves;
        }
        if (t.phase == TouchPhase::Ended && t.position.x == 300) ended = true;
    }
    // Half a second at 60 frames a second is about 30 moves; 25 leaves room for the frames at
    // either end.
    EXPECT_GE(moves, 25);
    EXPECT_FLOAT_EQ(lastY, 400);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(player->finished());
}

TEST(ScriptPlayer, AnInspectStepWritesTheSnapshotAndAScreenshotWithoutAWindowFails) {
    Ui ui;
    const std::string dir = vx::test::MakeTempDir("vx-script-files");
    // The snapshot comes first and the screenshot fails after it. The failure is counted in
    // failedSteps and does not end the test run.
    auto player = ScriptPlayer::FromJson(R"([{"at": 0.1, "inspect": ")" + dir + R"(/now.json"},
        {"at": 0.2, "screenshot": ")" + dir + R"(/shot.png"}])");
    InputSystem::Get().AddSource(player);
    ui.world.RunFrames(20);
    const std::string snapshot = vx::test::ReadFile(dir + "/now.json");
    EXPECT_NE(snapshot.find("\"activeScene\""), std::string::npos) << snapshot;
    EXPECT_EQ(player->failedSteps(), 1) << "the screenshot: headless there is no window";
    EXPECT_FALSE(std::filesystem::exists(dir + "/shot.png"));
    std::filesystem::remove_all(dir);
}

TEST(EventSystem, TheBackKeyPressesTheTopMostBackButtonUnlessAFieldHasTheKeyboard) {
    Ui ui;
    auto* leave = ui.Widget<Button>("Leave", {0, 0}, {100, 40});
    leave->gameObject().AddComponent<BackKeyButton>();
    int left = 0, declined = 0;
    leave->onClick.AddListener([&] { ++left; });
    // A dialog on a higher canvas: its back button wins while it is open.
    GameObject* dialog = ui.world.CreateGameObject("Dialog");
    // The higher order is what puts the dialog's button ahead of Leave, as both are active for the
    // first key press.
    dialog->AddComponent<Canvas>()->sortingOrder = 10;
    dialog->AddComponent<RectTransform>();
    auto* decline = ui.Widget<Button>("Decline", {0, -100}, {100, 40}, dialog);
    decline->gameObject().AddComponent<BackKeyButton>();
    decline->onClick.AddListener([&] { ++declined; });
    // The field exists from the start but has no focus yet, so it does not hold back the first two
    // presses.
    auto* field = ui.Widget<InputField>("Name", {0, 100}, {200, 40});

    // Slightly ahead of the clock and well within one frame of about 0.017 s, so the next step
    // picks the key up.
    ui.input->PressKey(ui.world.time + 0.001, Key::Escape);
    ui.world.RunFrames(3);
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(left, 0);
    // An inactive dialog no longer takes part, and the same key now reaches Leave on the canvas
    // below.
    dialog->SetActive(false);
    ui.input->PressKey(ui.world.time + 0.001, Key::Escape);
    ui.world.RunFrames(3);
    EXPECT_EQ(left, 1);
    // Leave would answer this press as it did the last one; the focused field is the only
    // difference.
    field->ActivateInputField();
    ui.input->PressKey(ui.world.time + 0.001, Key::Escape);
    ui.world.RunFrames(3);
    EXPECT_EQ(left, 1) << "Escape while typing stays with the field";
}
