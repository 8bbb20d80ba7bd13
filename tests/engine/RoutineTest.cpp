/*
 * Checks coroutines that a component starts and the world resumes. StartRoutine runs the body up
 * to its first wait before it returns; after that, progress comes from stepping the world. The
 * bodies below report through pointers to the test's own variables, which therefore have to
 * outlive any resume. The returned handle tells whether a routine finished or was stopped.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "support/Recorder.h"

using namespace vx::engine;
using vx::test::Recorder;

namespace {
// Never ends by itself. It counts once on starting and once after each completed wait, so *n is
// one more than the number of waits that have passed.
Routine Count(int* n, double every) {
    while (true) {
        ++*n;
        co_await Wait::Seconds(every);
    }
}

Routine Steps(std::vector<std::string>* log) {
    log->push_back("start");
    co_await Wait::NextFrame();
    log->push_back("next-frame");
    co_await Wait::EndOfFrame();
    log->push_back("end-of-frame");
}

Routine Inner(std::vector<std::string>* log) {
    log->push_back("inner-1");
    co_await Wait::NextFrame();
    log->push_back("inner-2");
}

Routine Outer(std::vector<std::string>* log) {
    co_await Inner(log);
    log->push_back("outer-after");
}

// A local of a suspended coroutine is destroyed with the coroutine's frame, so this flag shows
// that the frame was released even though the body never reached its end.
struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

Routine Guarded(bool* destroyed, bool* continued) {
    Guard g{destroyed};
    co_await Wait::Seconds(1);
    *continued = true;
}

Recorder* MakeOwner(World& w) {
    return static_cast<Recorder*>(w.CreateGameObject("owner")->AddComponent(Recorder::StaticType()));
}
}  // namespace

TEST(Routine, RunsToFirstWaitAtOnceThenResumesInItsPhase) {
    World w;
    auto* owner = MakeOwner(w);
    std::vector<std::string> log;
    owner->StartRoutine(Steps(&log));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    w.Step(1.0 / 60);
    // Resumed after Update, then waited for the end of that same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "next-frame", "end-of-frame"}));
}

TEST(Routine, SecondsFollowGameTime) {
    World w;
    auto* owner = MakeOwner(w);
    int n = 0;
    // 0.5 and 0.125 are exact in binary, so the summed game time hits 0.5 and 1.0 exactly and no
    // resume slips by a frame.
    owner->StartRoutine(Count(&n, 0.5));
    EXPECT_EQ(n, 1);
    w.RunFrames(7, 0.125);  // 0.875 s: resumed at 0.5 only
    EXPECT_EQ(n, 2);
    w.Step(0.125);  // 1.0 s: the second wait began at 0.5
    EXPECT_EQ(n, 3);
}

TEST(Routine, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
    World w;
    auto* owner = MakeOwner(w);
    std::vector<std::string> log;
    auto h = owner->StartRoutine(Outer(&log));
    EXPECT_EQ(log, (std::vector<std::string>{"inner-1"}));
    // One step carries both: Inner resumes and ends, and Outer goes on in that same frame without
    // a wait of its own.
    w.Step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"inner-1", "inner-2", "outer-after"}));
    EXPECT_EQ(h.Status(), RoutineStatus::Finished);
}

TEST(Routine, StopDisableAndDestroyEndTheRoutineWithoutItsContinuation) {
    enum class How { Stop, Disable, Deactivate, Destroy };
    for (How how : {How::Stop, How::Disable, How::Deactivate, How::Destroy}) {
        World w;
        auto* owner = MakeOwner(w);
        bool destroyed = false, continued = false;
        auto h = owner->StartRoutine(Guarded(&destroyed, &continued));
        switch (how) {
            case How::Stop: h.Stop(); break;
            case How::Disable: owner->SetEnabled(false); break;
            case How::Deactivate: owner->gameObject().SetActive(false); break;
            case How::Destroy: w.Destroy(&owner->gameObject()); break;
        }
        // Destroy takes effect at the end of a frame, so frames must run before the checks. They
        // also give a routine that was wrongly left alive a chance to continue and set its flag.
        w.RunFrames(120);
        EXPECT_TRUE(destroyed) << static_cast<int>(how);
        EXPECT_FALSE(continued) << static_cast<int>(how);
        EXPECT_EQ(h.Status(), RoutineStatus::Stopped) << static_cast<int>(how);
    }
}

TEST(Routine, CannotStartOnADisabledComponent) {
    World w;
    auto* owner = MakeOwner(w);
    owner->SetEnabled(false);
    int n = 0;
    auto h = owner->StartRoutine(Count(&n, 1));
    EXPECT_FALSE(h);
    // Zero shows that the body was not entered at all; running even to its first wait would have
    // made it 1.
    EXPECT_EQ(n, 0);
}
