/*
 * Checks tweens in a world stepped by hand in fixed frames, so that the expected values follow
 * from the number of frames run. The tween tests start a tween on behalf of an owner component,
 * run frames, then compare the target's value and the callbacks seen. Ease curves are evaluated
 * directly. TweenAnimation is loaded from scene files written to a temporary assets folder, and
 * the shared call log shows whether its completion callback reached a Recorder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "support/LogCapture.h"
#include "support/Recorder.h"
#include "uikit/tween/Tween.h"
#include "uikit/tween/TweenAnimation.h"

using namespace vx::engine;
using namespace vx::uikit;
using vx::test::Recorder;

namespace {
constexpr double kFrame = 0.1;  // frames of 0.1 s keep the arithmetic readable

// The member order matters: go is created in w, and owner is added to go, as the initializers run
// from top to bottom.
struct TweenWorld {
    World w;
    GameObject* go = w.CreateGameObject("mover");
    Component* owner = go->AddComponent(Recorder::StaticType());
    // One frame has already passed when a test gets the world, so the frame counts in the tests
    // leave it out.
    TweenWorld() { w.Step(kFrame); }
    void Frames(int n) { w.RunFrames(n, kFrame); }
};

// With a linear ease, progress equals the share of the duration that has passed, which lets the
// tests work out values by hand.
TweenOptions Linear(double duration) {
    TweenOptions o;
    o.duration = duration;
    o.ease = Ease::Linear;
    return o;
}
}  // namespace

TEST(Tween, LocalMoveFollowsTheClockAfterItsDelayAndEndsExactly) {
    TweenWorld t;
    t.go->transform().localPosition = {1, 0, 0};
    std::vector<std::string> log;
    TweenOptions o = Linear(1.0);
    o.delay = 0.5;
    o.onStart = [&] { log.push_back("start"); };
    o.onComplete = [&] { log.push_back("complete"); };
    Tween tw = Tweens::LocalMove(*t.owner, t.go->transform(), {3, 0, 0}, o);
    EXPECT_TRUE(tw.IsPlaying());
    t.Frames(3);  // 0.3 s: still in the delay
    EXPECT_TRUE(log.empty());
    EXPECT_FLOAT_EQ(t.go->transform().localPosition.x, 1);
    t.Frames(7);  // 1.0 s: half-way through the move
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    // 0.5 s of delay leaves 0.5 s of a 1 s move from 1 to 3, which gives 2. One frame moves x by
    // 0.2, so the tolerance absorbs rounding but not a whole frame.
    EXPECT_NEAR(t.go->transform().localPosition.x, 2, 0.15);
    t.Frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "complete"}));
    // At 2.0 s the clock is well past the end at 1.5 s, so an exact 3 shows that the move does not
    // overshoot.
    EXPECT_FLOAT_EQ(t.go->transform().localPosition.x, 3);
    EXPECT_FALSE(tw.IsPlaying());
    EXPECT_TRUE(tw.IsComplete());
}

TEST(Tween, LoopTypesAndStepCallbacks) {
    struct Case {
        LoopType type;
        int loops;
        float end;  // value after all loops
    };
    // Restart ends each loop at 10, Yoyo's second loop runs back to 0, and Incremental adds 10 a
    // loop to reach 30.
    for (const Case c : {Case{LoopType::Restart, 3, 10}, Case{LoopType::Yoyo, 2, 0}, Case{LoopType::Incremental, 3, 30}}) {
        TweenWorld t;
        // No case ends at -1, so a setter that never ran would fail the check.
        float value = -1;
        int steps = 0, completes = 0;
        TweenOptions o = Linear(0.5);
        o.loops = c.loops;
        o.loopType = c.type;
        o.onStepComplete = [&] { ++steps; };
        o.onComplete = [&] { ++completes; };
        Tweens::Value(*t.owner, 0.f, 10.f, [&](float v) { value = v; }, o);
        // 3.0 s, twice the longest case of three loops of 0.5 s.
        t.Frames(30);
        EXPECT_FLOAT_EQ(value, c.end) << static_cast<int>(c.type);
        // The last loop counts as a step as well, while completion comes once after all of them.
        EXPECT_EQ(steps, c.loops);
        EXPECT_EQ(completes, 1);
    }
}

TEST(Tween, EndlessLoopsRunUntilKilledAndAZeroDurationOneDoesNotSpin) {
    TweenWorld t;
    int steps = 0;
    TweenOptions o = Linear(0);
    // -1 asks for loops without end.
    o.loops = -1;
    o.onStepComplete = [&] { ++steps; };
    Tween tw = Tweens::Value(*t.owner, 0.f, 1.f, [](float) {}, o);
    t.Frames(5);
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 7);  // about one loop a frame, never a spin inside one frame
    tw.Kill();
    // Taken after the kill, so only steps in later frames would make the check fail.
    const int after = steps;
    t.Frames(3);
    EXPECT_EQ(steps, after);
    EXPECT_FALSE(tw.IsPlaying());
}

// The owner going away ends the tween like any routine: no value change and no callback after.
TEST(Tween, DisablingOrDestroyingTheOwnerEndsItWithoutCallbacks) {
    for (const bool destroy : {false, true}) {
        TweenWorld t;
        float value = 0;
        bool completed = false;
        TweenOptions o = Linear(1.0);
        o.onComplete = [&] { completed = true; };
        Tween tw = Tweens::Value(*t.owner, 0.f, 10.f, [&](float v) { value = v; }, o);
        t.Frames(3);
        // The tween must have moved by now, or the frozen value checked below would prove nothing.
        EXPECT_GT(value, 0);
        if (destroy) {
            Destroy(t.owner);
            t.Frames(1);  // destruction comes at the end of the frame
        } else {
            t.owner->SetEnabled(false);
        }
        // In the destroy case this is read after the extra frame, during which the tween may still
        // move.
        const float at = value;
        // 2.0 s is longer than the whole tween, so one that had survived would have completed by
        // now.
        t.Frames(20);
        EXPECT_FLOAT_EQ(value, at);
        EXPECT_FALSE(completed);
        EXPECT_FALSE(tw.IsPlaying());
        if (!destroy) {
            vx::test::LogCapture log;
            EXPECT_FALSE(tw.Restart());  // an inactive owner cannot play it
        }
    }
}

// A callback that disables the owner or kills the tween stops the rest of that same frame's
// callbacks; one that restarts it replays from the start.
TEST(Tween, CallbacksThatStopOrRestartTheTween) {
    {
        TweenWorld t;
        bool completed = false;
        TweenOptions o = Linear(0);
        // A local copy of the pointer lets the lambda capture it by value.
        Component* owner = t.owner;
        o.onStepComplete = [owner] { owner->SetEnabled(false); };
        o.onComplete = [&] { completed = true; };
        Tweens::Value(*t.owner, 0.f, 1.f, [](float) {}, o);
        // No frame is run here, so this covers what happens inside the Value call itself.
        EXPECT_FALSE(completed);
    }
    {
        TweenWorld t;
        int starts = 0;
        float value = 0;
        // Declared before the options because onComplete refers to it. The 0.3 s duration puts
        // completion in a later frame, when tw has been assigned.
        Tween tw;
        TweenOptions o = Linear(0.3);
        o.onStart = [&] { ++starts; };
        o.onComplete = [&] {
            // The first two completions restart the tween and the third lets it end. Three runs of
            // 0.3 s fit well within the 2.0 s below.
            if (starts < 3) tw.Restart();
        };
        tw = Tweens::Value(*t.owner, 0.f, 1.f, [&](float v) { value = v; }, o);
        t.Frames(20);
        EXPECT_EQ(starts, 3);
        EXPECT_FLOAT_EQ(value, 1);
        EXPECT_TRUE(tw.IsComplete());
    }
}

TEST(Tween, RestartPutsTheTargetBackAndKillCanComplete) {
    TweenWorld t;
    Transform& tr = t.go->transform();
    Tween tw = Tweens::LocalMove(*t.owner, tr, {0, 5, 0}, Linear(1.0));
    t.Frames(4);
    EXPECT_GT(tr.localPosition.y, 1);
    ASSERT_TRUE(tw.Restart());
    // Checked before another frame runs, so Restart itself must put the target back.
    EXPECT_FLOAT_EQ(tr.localPosition.y, 0);
    t.Frames(2);
    // Two frames at 5 units a second give about 1. A tween that had carried on from before the
    // restart would be near 3.
    EXPECT_LT(tr.localPosition.y, 1.5f);
    bool completed = false;
    TweenOptions o = Linear(1.0);
    o.onComplete = [&] { completed = true; };
    Tween other = Tweens::Value(*t.owner, 0.f, 4.f, [&](float v) { tr.localPosition.x = v; }, o);
    // Killing with true jumps to the end value and calls onComplete, without a single frame having
    // run for this tween.
    other.Kill(true);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(tr.localPosition.x, 4);
    other.Kill(true);  // a second kill changes nothing
}

TEST(Tween, AnchorPosAndRelativeEndValues) {
    TweenWorld t;
    auto* rt = static_cast<RectTransform*>(t.go->AddComponent(RectTransform::StaticType()));
    rt->anchoredPosition = {10, 20};
    TweenOptions o = Linear(0.5);
    // The end value is added to the start: 10 + 5 = 15 and 20 - 20 = 0. Taken as absolute it would
    // end at (5, -20).
    o.relative = true;
    Tweens::AnchorPos(*t.owner, *rt, {5, -20}, o);
    t.Frames(10);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 15);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, 0);
}

TEST(Tween, PunchScaleSwingsAndComesBackToRest) {
    TweenWorld t;
    Transform& tr = t.go->transform();
    tr.localScale = {2, 2, 2};
    float biggest = 0;
    TweenOptions o = Linear(1.0);
    // Sampled during the run, because the swing leaves no trace in the final scale.
    o.onUpdate = [&] { biggest = std::max(biggest, tr.localScale.x); };
    Tweens::PunchScale(*t.owner, tr, {1, 1, 1}, o, 4, 0.5f);
    t.Frames(15);
    EXPECT_GT(biggest, 2.3f);
    // Compared exactly: the scale must return to its rest value with no remainder.
    EXPECT_EQ(tr.localScale, (Vector3{2, 2, 2}));
}

TEST(Tween, ATweenWhoseTargetIsDestroyedEndsQuietly) {
    TweenWorld t;
    GameObject* other = t.w.CreateGameObject("moved");
    bool completed = false;
    TweenOptions o = Linear(1.0);
    o.onComplete = [&] { completed = true; };
    // The owner and the target are different objects, so the owner stays alive and only the loss
    // of the target can end the tween.
    Tween tw = Tweens::LocalMove(*t.owner, other->transform(), {1, 1, 1}, o);
    t.Frames(2);
    Destroy(other);
    t.Frames(20);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(tw.IsPlaying());
}

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndKeepsItsName) {
    for (const auto& [ease, name] : kEaseNames) {
        EXPECT_FLOAT_EQ(Evaluate(ease, 0), 0) << name;
        EXPECT_FLOAT_EQ(Evaluate(ease, 1), 1) << name;
        // Input below the range is held at the start of the curve.
        EXPECT_FLOAT_EQ(Evaluate(ease, -3), 0) << name;
        const float mid = Evaluate(ease, 0.5f);
        // The wide bounds leave room for curves that go below 0 or above 1 on the way.
        EXPECT_GT(mid, -0.5f) << name;
        EXPECT_LT(mid, 1.5f) << name;
        // Names must lead back to the same curve, since scene files choose an ease by name.
        EXPECT_EQ(ParseEnum(kEaseNames, name), ease);
    }
    // At half time a quadratic ease-in has covered 0.25 of the way and an ease-out 0.75.
    EXPECT_LT(Evaluate(Ease::InQuad, 0.5f), 0.5f);
    EXPECT_GT(Evaluate(Ease::OutQuad, 0.5f), 0.5f);
}

TEST(TweenAnimation, LoadsFromASceneAutoPlaysAndRestartsById) {
    // Declared before the world, so the folder outlives it.
    vx::test::TempAssets assets;
    // The first animation is relative and does not play by itself. The second leaves autoPlay out,
    // so it tests the default.
    assets.Write("scenes/Tw.json", R"({"name": "Tw", "objects": [
        {"name": "Pickup", "position": [0, 1, 0], "components": [
            {"type": "TweenAnimation", "id": "1", "animationType": "LocalMove", "endValue": [0, 2, 0],
             "relative": true, "duration": 0.5, "ease": "Linear", "autoPlay": false,
             "onComplete": [{"target": "Pickup", "component": "Recorder", "method": "Ping"}]},
            {"type": "TweenAnimation", "add": true, "id": "2", "animationType": "PunchScale", "endValue": [1, 1, 1],
             "duration": 0.5},
            {"type": "Recorder", "label": "pickup"}]}
    ]})");
    World w;
    // Earlier tests may have left entries in the shared log.
    vx::test::CallLog().clear();
    ASSERT_TRUE(w.LoadSceneNow("Tw"));
    GameObject* pickup = w.Find("Pickup");
    ASSERT_NE(pickup, nullptr);
    auto anims = pickup->GetComponents<TweenAnimation>();
    // The checks below pick the animations by index and rely on the order in the file.
    ASSERT_EQ(anims.size(), 2u);
    EXPECT_FALSE(anims[0]->IsPlaying());
    EXPECT_TRUE(anims[1]->IsPlaying());  // auto-played on enable
    // Returns how many animations carried the id and were restarted, so an unknown id gives 0.
    EXPECT_EQ(TweenAnimation::RestartById(*pickup, "1"), 1);
    EXPECT_EQ(TweenAnimation::RestartById(*pickup, "none"), 0);
    w.RunFrames(10, kFrame);
    // The object starts at y = 1 and the relative end value adds 2.
    EXPECT_FLOAT_EQ(pickup->transform().localPosition.y, 3);
    const auto pings = std::count(vx::test::CallLog().begin(), vx::test::CallLog().end(), "pickup.Ping");
    EXPECT_EQ(pings, 1);
    // A restart goes back to where it first started, not to where it ended.
    EXPECT_EQ(anims[0]->RestartById("1"), 1);
    EXPECT_FLOAT_EQ(pickup->transform().localPosition.y, 1);
}

TEST(TweenAnimation, UnknownNamesAreLoadErrors) {
    vx::test::TempAssets assets;
    assets.Write("scenes/Bad.json", R"({"name": "Bad", "objects": [
        {"name": "A", "components": [{"type": "TweenAnimation", "ease": "Wobbly"}]}]})");
    World w;
    // Set up before the load, so that it catches the message naming the bad value.
    vx::test::LogCapture log;
    EXPECT_FALSE(w.LoadSceneNow("Bad"));
    EXPECT_TRUE(log.Has("Wobbly"));
}
