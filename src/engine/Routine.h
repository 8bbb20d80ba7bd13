#pragma once
// Routines: timed behaviour written as C++20 coroutines and owned by a component.
//
//   Routine Blink(Image* img) {
//       while (true) { img->SetEnabled(!img->IsEnabled()); co_await Wait::Seconds(0.5); }
//   }
//   handle = StartRoutine(Blink(image));
//
// A routine runs at once to its first wait inside StartRoutine. Waits resume in the frame
// phase World.h names: Seconds, NextFrame and Until after Update; EndOfFrame after render.
// Stopping the handle, or disabling or destroying the owner, ends the routine: its coroutine
// frames are destroyed and the pending continuation never runs. `co_await SubRoutine()` runs
// a nested routine to its end (same owner); `co_await handle` waits for a started routine.
//
// Hazard (GCC 12): a capturing lambda written inside the co_await expression, as in
// `co_await Wait::Until([p] { ... })`, can be destroyed twice. Name the wait first:
//   Wait::Until loaded([p] { return p->isDone; });
//   co_await loaded;

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace vx::engine {

class Component;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;  // the awaiting parent routine, if nested
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(h_); }
    Handle Release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it nested, to its end.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
        void await_resume();
    };
    Awaiter operator co_await() & { return Awaiter{h_}; }
    Awaiter operator co_await() && { return Awaiter{h_}; }

private:
    Handle h_;
};

enum class RoutineStatus { Running, Stopped, Finished };

struct WaitRequest {
    enum class Kind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until, Routine, FixedUpdate };
    Kind kind = Kind::None;
    double until = 0;                    // Seconds: scaled time; RealSeconds: real time
    std::uint64_t stamp = 0;             // the world's phase counter when the wait began
    std::uint64_t frame = 0;             // the frame in which the wait began
    std::function<bool()> predicate;     // Until
    std::shared_ptr<RoutineState> other; // Routine
};

// Shared by the scheduler and every handle of one started routine.
struct RoutineState {
    Component* owner = nullptr;      // valid while Running: the owner stops it before it goes
    Routine::Handle root;            // owned: destroyed with the state or on stop
    Routine::Handle leaf;            // the innermost routine, the one to resume
    WaitRequest wait;
    RoutineStatus status = RoutineStatus::Running;
    bool executing = false;          // inside resume(): a stop is carried out after it returns

    ~RoutineState();
    void DestroyFrames();
};

class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : s_(std::move(s)) {}
    bool IsRunning() const { return s_ && s_->status == RoutineStatus::Running; }
    RoutineStatus Status() const { return s_ ? s_->status : RoutineStatus::Stopped; }
    explicit operator bool() const { return static_cast<bool>(s_); }
    // Stops the routine if it still runs; stopping twice, or an empty handle, does nothing.
    void Stop();
    void Clear() { s_.reset(); }
    const std::shared_ptr<RoutineState>& State() const { return s_; }

    struct Awaiter {
        std::shared_ptr<RoutineState> other;
        bool await_ready() const noexcept { return !other || other->status != RoutineStatus::Running; }
        void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept;
        void await_resume() noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter{s_}; }

private:
    std::shared_ptr<RoutineState> s_;
};

// The waits a routine can co_await. Each wait object may be kept and awaited again.
namespace Wait {
struct Base {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
// Scaled game time (Time::time). Resumes no earlier than the next frame.
struct Seconds : Base {
    double seconds;
    explicit Seconds(double s) : seconds(s) {}
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
// Unscaled real time (Time::realtimeSinceStartup).
struct RealSeconds : Base {
    double seconds;
    explicit RealSeconds(double s) : seconds(s) {}
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
struct NextFrame : Base {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
struct EndOfFrame : Base {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
struct FixedUpdate : Base {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
// Checked every frame after Update; resumes in the first frame it holds.
struct Until : Base {
    std::function<bool()> predicate;
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
}  // namespace Wait

}  // namespace vx::engine
