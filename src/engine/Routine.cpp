/*
 * Passes control between nested coroutines and records what a routine is waiting for. Awaiting a
 * child jumps straight into it, and its end jumps back to the parent. A timed or conditional wait
 * instead stores the innermost frame and a WaitRequest in the shared RoutineState, then returns to
 * whoever resumed the routine.
 */
#include "engine/Routine.h"

#include "engine/World.h"

namespace vx::engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        // The leaf must leave the child before the parent runs, since the parent may destroy the
        // child's frame as soon as it continues.
        if (p.state) p.state->leaf = Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = std::exchange(o.h_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
    auto& cp = child.promise();
    cp.continuation = parent;
    // Sharing the parent's state lets waits inside the child reach the same RoutineState.
    cp.state = parent.promise().state;
    if (cp.state) cp.state->leaf = child;
    return child;
}

void Routine::Awaiter::await_resume() {
    // An exception that escaped the child surfaces in the parent, at its co_await.
    if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

RoutineState::~RoutineState() { DestroyFrames(); }

void RoutineState::DestroyFrames() {
    // Destroying the root destroys nested routines too: each is held by its parent's frame.
    if (root) root.destroy();
    root = {};
    leaf = {};
    wait = {};
}

void RoutineHandle::Stop() {
    if (!s_ || s_->status != RoutineStatus::Running) return;
    s_->status = RoutineStatus::Stopped;
    // A coroutine may only be destroyed while suspended, so a routine that stops itself keeps its
    // frames until resume() returns.
    if (!s_->executing) s_->DestroyFrames();
}

void RoutineHandle::Awaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
    RoutineState* s = h.promise().state;
    if (!s) return;
    s->leaf = h;
    s->wait = {};
    s->wait.kind = WaitRequest::Kind::Routine;
    s->wait.other = other;
    s->wait.stamp = World::Current().PhaseStamp();
}

namespace {
void SetWait(std::coroutine_handle<Routine::promise_type> h, WaitRequest::Kind kind, double until = 0,
             std::function<bool()> pred = {}) {
    RoutineState* s = h.promise().state;
    if (!s) return;
    World& w = World::Current();
    s->leaf = h;
    // Resets the whole request, so no predicate or awaited routine from an earlier wait stays
    // alive.
    s->wait = {};
    s->wait.kind = kind;
    s->wait.until = until;
    s->wait.stamp = w.PhaseStamp();
    s->wait.predicate = std::move(pred);
    s->wait.frame = w.frameCount;
}
}  // namespace

namespace Wait {
void Seconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    // Stores an absolute deadline: at time 10, Seconds(0.5) gives 10.5.
    SetWait(h, WaitRequest::Kind::Seconds, World::Current().time + seconds);
}
void RealSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    SetWait(h, WaitRequest::Kind::RealSeconds, World::Current().realtimeSinceStartup() + seconds);
}
void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    SetWait(h, WaitRequest::Kind::NextFrame);
}
void EndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    SetWait(h, WaitRequest::Kind::EndOfFrame);
}
void FixedUpdate::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    SetWait(h, WaitRequest::Kind::FixedUpdate);
}
void Until::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    // Copies the predicate, so the wait object can be awaited again.
    SetWait(h, WaitRequest::Kind::Until, 0, predicate);
}
}  // namespace Wait

}  // namespace vx::engine
