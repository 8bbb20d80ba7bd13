// Touch steering and swipe boost: scripted touch sequences, one input event per frame, through
// the engine's input system, against the default car's own settings.
#include <gtest/gtest.h>

#include <cmath>

#include "car/CarInput.h"
#include "car/CarMovement.h"
#include "car/CarTestWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace vx::engine;
using Vexbrum::CarInput;
using Vexbrum::CarMovement;
using VexScripts::Events::Callback;

namespace {
using K = InputEvent::Kind;
// Touch events for finger f at a pixel position; y grows upwards, so a larger y is an upward
// movement.
InputEvent Down(int f, float x, float y) { return {K::TouchDown, f, {x, y}}; }
InputEvent Move(int f, float x, float y) { return {K::TouchMove, f, {x, y}}; }
InputEvent Up(int f, float x, float y) { return {K::TouchUp, f, {x, y}}; }

// One frame of input and what must hold after it (negative / NaN: not checked).
struct Frame {
    std::vector<InputEvent> events;
    // A running total since the rig was built, not the boosts of this frame: after one boost the
    // later frames still expect 1.
    int boosts = -1;
    float turn = NAN;
};
struct Case {
    const char* name;
    std::vector<Frame> frames;
    // Bounds on the y of the movement's normalised direction. (20, 40) gives 0.89 and lies inside
    // 0.7 to 1.0, so it counts as upwards; (60, 30) gives 0.45 and steers. With (0, 0) only a y of
    // exactly 0 fits, so a flat (60, 0) passes and a vertical movement does not.
    Vector2 range{0.7f, 1.0f};  // the templates' upward range unless a case says otherwise
};

// Finger 1 swiping straight up `n` times from (500, 100), 30 px a frame.
std::vector<Frame> SwipeUp(int finger, int moves, float x = 500) {
    // Gives moves + 1 frames, as the touch-down takes a frame of its own. Six moves end at y = 280
    // with the finger still down; the caller adds the next move or the lift.
    std::vector<Frame> f{{{Down(finger, x, 100)}}};
    for (int i = 1; i <= moves; ++i) f.push_back({{Move(finger, x, 100.0f + 30.0f * static_cast<float>(i))}});
    return f;
}
// Joins scripts end to end. A braced list cannot be an operand of +, so the cases below spell out
// std::vector<Frame> for their literal parts.
std::vector<Frame> operator+(std::vector<Frame> a, const std::vector<Frame>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The boost callback is bound to this rig's address, so a rig has to stay where it was built and
// must not be copied or moved.
struct InputRig {
    vx::test::CarTestWorld t;
    GameObject* car = nullptr;
    CarMovement* move = nullptr;
    CarInput* input = nullptr;
    int boosts = 0;
    void CountBoost() { ++boosts; }
    InputRig() {
        car = t.SpawnCar("brumix13", {0, 50, 0}, 0);
        move = car->GetComponent<CarMovement>();
        input = car->GetComponent<CarInput>();
        // No arena is loaded and the car hangs without gravity, so it touches nothing and no
        // contact can alter its heading. No garage exit will lift the restriction either, hence
        // the next line does.
        car->GetComponent<Rigidbody>()->useGravity = false;
        move->restrictMovement = false;
        move->OnEventCarBoostStart.Add(Callback<>(this, &InputRig::CountBoost));
    }
    void Play(const std::vector<Frame>& frames, const char* name) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Half a frame ahead of the clock, so the event falls inside the 1/60 s step that
            // follows and its effect can be checked right after it.
            for (const InputEvent& e : frames[i].events) t.input->At(t.world.time + 0.5 / 60, e);
            t.world.Step(1.0 / 60);
            if (move->IsBoosting()) {
                // Ready again at once, so every call of Boost that could start one is counted.
                move->ResetMovementValues();
                // Starting a boost empties the charge and a new one needs it full, so ending the
                // running boost would not be enough.
                move->SetCurrentBoostCharge(move->maxBoostCharge);
            }
            if (frames[i].boosts >= 0) {
                EXPECT_EQ(boosts, frames[i].boosts) << name << ", frame " << i;
            }
            if (!std::isnan(frames[i].turn)) {
                EXPECT_NEAR(move->currentTurnMovement, frames[i].turn, 0.01f) << name << ", frame " << i;
            }
        }
    }
};
}  // namespace

TEST(CarInput, ScriptedTouchSequences) {
    // Turn values are degrees, with the screen's width worth 360: 150 px of 1000 make 54. The
    // movement that classifies a touch as steering sets its zero point, so it gives 0 itself. The
    // expected boosts fit a counter which that first movement does not raise either: six upward
    // moves count 5 and the seventh boosts at 6; a dropped swipe of four moves leaves 3, and the
    // next finger's fourth move brings it to 6.
    const std::vector<Case> cases = {
        {"a short upward flick, then lifted, boosts",
         SwipeUp(1, 1) + std::vector<Frame>{{{Up(1, 500, 130)}, 1}}},
        {"a long swipe boosts on its seventh upward movement, and not again when lifted",
         SwipeUp(1, 6) + std::vector<Frame>{{{}, 0}, {{Move(1, 500, 400)}, 1}, {{Move(1, 500, 430)}, 1}, {{Up(1, 500, 430)}, 1}}},
        {"a sideways drag steers from where it was classified; lifting keeps the last value",
         {{{Down(1, 500, 300)}}, {{Move(1, 600, 300)}, 0, 0.0f}, {{Move(1, 750, 300)}, 0, 54.0f},
          {{Up(1, 750, 300)}, 0, 54.0f}}},
        {"the next steering touch starts again at 0 from the heading of that moment",
         {{{Down(1, 500, 300)}}, {{Move(1, 600, 300)}}, {{Move(1, 700, 300)}, 0, 36.0f}, {{Up(1, 700, 300)}},
          {{Down(2, 200, 300)}}, {{Move(2, 150, 300)}, 0, 0.0f}, {{Move(2, 100, 300)}, 0, -18.0f}}},
        {"while one finger steers a second one moving sideways is ignored, one moving up may boost",
         {{{Down(1, 500, 300)}}, {{Move(1, 600, 300)}, 0, 0.0f},
          {{Down(2, 800, 100)}}, {{Move(2, 900, 100)}, 0, 0.0f}, {{Up(2, 900, 100)}, 0, 0.0f},
          {{Down(3, 300, 100)}}, {{Move(3, 300, 140)}, 0}, {{Move(1, 650, 300)}, 0, 18.0f}, {{Up(3, 300, 140)}, 1, 18.0f}}},
        {"a touch that never moves stays unclassified until another one begins",
         {{{Down(1, 500, 100)}}, {{Down(2, 200, 300)}}, {{Move(1, 500, 140)}, 0}, {{Up(1, 500, 140)}, 0, 0.0f},
          {{Move(2, 300, 300)}, 0, 0.0f}, {{Move(2, 400, 300)}, 0, 36.0f}}},
        {"a boost through the counter starts it again from 0: the next long swipe needs seven movements too",
         SwipeUp(1, 6) + std::vector<Frame>{{{Move(1, 500, 400)}, 1}, {{Up(1, 500, 400)}, 1}} + SwipeUp(2, 6) +
             std::vector<Frame>{{{}, 1}, {{Move(2, 500, 400)}, 2}}},
        {"a candidate that turns sideways is dropped and the counter keeps its value",
         SwipeUp(1, 4) + std::vector<Frame>{{{Move(1, 600, 220)}}, {{Up(1, 600, 220)}, 0}} +
             SwipeUp(2, 3) + std::vector<Frame>{{{}, 0}, {{Move(2, 500, 220)}, 1}}},
        {"a steep diagonal counts as upwards, a shallow one steers",
         {{{Down(1, 500, 100)}}, {{Move(1, 520, 140)}}, {{Up(1, 520, 140)}, 1},
          {{Down(2, 500, 100)}}, {{Move(2, 560, 130)}}, {{Up(2, 560, 130)}, 1, 0.0f}}},
        {"with the range left at (0, 0) only a flat movement counts as upwards",
         {{{Down(1, 500, 100)}}, {{Move(1, 500, 140)}}, {{Up(1, 500, 140)}, 0},
          {{Down(2, 500, 100)}}, {{Move(2, 560, 100)}}, {{Up(2, 560, 100)}, 1}},
         {0, 0}},
    };
    // A new rig for each case, since the boost total, the swipe counter and the held touches would
    // otherwise carry over.
    for (const Case& c : cases) {
        InputRig rig;
        rig.input->validSwipeUpInputDirectionRange = c.range;
        rig.Play(c.frames, c.name);
    }
}

TEST(CarInput, ATouchThatBeginsOnAButtonNeverSteersNorBoosts) {
    InputRig rig;
    GameObject* canvas = rig.t.world.CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>();
    GameObject* button = rig.t.world.CreateGameObject("Pause");
    button->transform().SetParent(&canvas->transform());
    auto* rt = button->AddComponent<RectTransform>();
    rt->sizeDelta = {200, 100};
    // The button has only a rectangle and an image; these must be enough to claim the touch.
    button->AddComponent<Image>();
    const Vector2 on = rt->ScreenRect().center();
    // Upwards, then sideways: both would be classified if they had begun off the button.
    rig.Play({{{Down(1, on.x, on.y)}}, {{Move(1, on.x, on.y + 40)}}, {{Up(1, on.x, on.y + 40)}, 0},
              {{Down(2, on.x + 20, on.y)}}, {{Move(2, on.x + 120, on.y)}}, {{Move(2, on.x + 220, on.y)}, 0, 0.0f}},
             "button");
    // Finger 2 is never lifted, so these are read with a touch still down; -1 means that none was
    // taken.
    EXPECT_EQ(rig.input->movementTouchID, -1);
    EXPECT_EQ(rig.input->boostTouchID, -1);
}

TEST(CarInput, ThePointerRoutineSteersWhileTheButtonIsHeld) {
    InputRig rig;
    rig.input->UseMouseInput();
    // Unlike a touch, the pointer steers from the point of the press: the first move of 100 px
    // already gives 36 degrees. After the release, moving on to x = 900 changes nothing.
    rig.Play({{{{K::PointerDown, 0, {400, 300}}}, 0, NAN}, {{{K::PointerMove, 0, {500, 300}}}, 0, 36.0f},
              {{{K::PointerUp, 0, {500, 300}}}, 0, 36.0f}, {{{K::PointerMove, 0, {900, 300}}}, 0, 36.0f}},
             "pointer");
}

TEST(CarInput, ArrowKeysAndWasdSteerSteadilyAndBoost) {
    InputRig rig;
    auto key = [](K kind, Key k) {
        InputEvent e{kind};
        e.key = k;
        return e;
    };
    // Half a second of Right: a quarter of the full-turn rate (0.5 of a turn per second) = 90 degrees.
    std::vector<Frame> frames{{{key(K::KeyDown, Key::RightArrow)}}};
    // With the frame of the press this makes 30 frames held, at 0.5 / 60 of a turn or 3 degrees
    // each: 90. The frame of the release adds nothing.
    for (int i = 0; i < 29; ++i) frames.push_back({});
    frames.push_back({{key(K::KeyUp, Key::RightArrow)}, 0, 90.0f});
    frames.push_back({{}, 0, 90.0f});  // released: the wanted heading stays
    // A goes left from the heading of its own start; W boosts once per press.
    frames.push_back({{key(K::KeyDown, Key::A)}, 0, -3.0f});
    frames.push_back({{key(K::KeyUp, Key::A)}, 0, -3.0f});
    frames.push_back({{key(K::KeyDown, Key::W)}, 1});
    frames.push_back({{key(K::KeyUp, Key::W)}, 1});
    rig.Play(frames, "keys");
    rig.move->ResetMovementValues();
    rig.move->SetCurrentBoostCharge(rig.move->maxBoostCharge);
    // Expects 2 because the rig's total runs on from the W press in the earlier script.
    rig.Play({{{key(K::KeyDown, Key::UpArrow)}, 2}}, "up arrow");
}
