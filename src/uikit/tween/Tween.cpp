/*
 * Plays values, positions and scales over time as coroutines run by an owning component. A factory
 * in Tweens fills a core with its end values, Start attaches options, owner and target, and Launch
 * starts Play, which reads the start value once and then calls Step frame by frame until the loops
 * are done. The Tween handle and the running routine share that core, so dropping the handle does
 * not stop the tween. Play checks the generation again after pauses and callbacks, because a kill,
 * a restart or a disabled owner can come in between.
 */
#include "uikit/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"

namespace vx::uikit {

using namespace vx::engine;

namespace detail {

// One tween: its options, what it animates, and the routine that plays it. `generation`
// changes on every restart and kill, so a routine that was replaced stops at its next check.
struct TweenCore {
    TweenOptions o;
    Ref<Component> owner;
    Ref<Object> target;  // the animated component; empty for value tweens
    bool hasTarget = false;
    RoutineHandle routine;
    unsigned generation = 0;
    bool captured = false;
    bool finished = false;
    bool killed = false;

    virtual ~TweenCore() = default;
    virtual void Capture() = 0;
    // `p`: eased progress of loop `loop` (0 to 1; Back and Elastic leave that range).
    virtual void Apply(float p, int loop) = 0;

    // Decides whether the play numbered `gen` may go on. `target` is empty both for a value tween
    // and for a destroyed target; hasTarget tells them apart, so that only the second one stops.
    bool Live(unsigned gen) const {
        const Component* c = owner.Get();
        return gen == generation && !killed && c && c->IsActiveAndEnabled() && (!hasTarget || target);
    }
    double Now() const {
        const World& w = World::Current();
        return o.ignoreTimeScale ? w.unscaledTime : w.time;
    }
    // Raw progress t of loop `loop` through the loop type and the easing curve.
    void Step(double t, int loop) {
        float u = static_cast<float>(std::clamp(t, 0.0, 1.0));
        // The flip comes before the easing, so the way back retraces the same curve: in loop 1, t
        // = 0.25 is eased as 0.75.
        if (o.loopType == LoopType::Yoyo && loop % 2 == 1) u = 1 - u;
        // Only Incremental passes the loop number on, and the cores add it to the progress: loop 2
        // at 0.5 blends at 2.5, which from 0 to 10 gives 25.
        Apply(Evaluate(o.ease, u), o.loopType == LoopType::Incremental ? loop : 0);
    }
    // The loop whose end Kill(true) jumps to. An endless tween uses loop 0 and so lands on its end
    // value, while a Yoyo with loops = 2 gives loop 1, which ends back at the start value.
    int LastLoop() const {
        if (o.loops < 0) return 0;
        return std::max(1, o.loops) - 1;
    }
};

namespace {

// Linear blend that carries on past 0..1 for overshooting curves and incremental loops.
template <class T>
T Blend(const T& from, const T& to, float p) {
    return from + (to - from) * p;
}

template <class T>
struct ValueCore : TweenCore {
    T from, to;
    std::function<void(T)> setter;
    void Capture() override {}
    void Apply(float p, int loop) override {
        if (setter) setter(Blend(from, to, p + static_cast<float>(loop)));
    }
};

struct LocalMoveCore : TweenCore {
    Vector3 from{}, to{};
    void Capture() override {
        from = static_cast<Transform*>(target.Get())->localPosition;
        // Turns the offset into an end position, so Capture must run once per core: from 1 with
        // offset 2 gives 3, and a second run at 1 would make it 4.
        if (o.relative) to += from;
    }
    void Apply(float p, int loop) override {
        static_cast<Transform*>(target.Get())->localPosition = Blend(from, to, p + static_cast<float>(loop));
    }
};

struct AnchorPosCore : TweenCore {
    Vector2 from{}, to{};
    void Capture() override {
        from = static_cast<RectTransform*>(target.Get())->anchoredPosition;
        if (o.relative) to += from;
    }
    void Apply(float p, int loop) override {
        static_cast<RectTransform*>(target.Get())->anchoredPosition = Blend(from, to, p + static_cast<float>(loop));
    }
};

struct PunchScaleCore : TweenCore {
    Vector3 rest{}, punch{};
    int vibrato = 10;
    float elasticity = 1;
    void Capture() override { rest = static_cast<Transform*>(target.Get())->localScale; }
    void Apply(float p, int) override {
        auto* t = static_cast<Transform*>(target.Get());
        // A curve that overshoots past 1 would make the fade factor below negative and swing the
        // scale again, so everything from 1 on is pinned to the rest scale.
        if (p >= 1) {
            t->localScale = rest;
            return;
        }
        // Gives `vibrato` half waves, every second one negative, fading as p grows. With vibrato
        // 10, p = 0.05 is a peak of 1 * 0.95 of the punch, and p = 0.15 a dip of 0.85 times the
        // elasticity.
        float wave = std::sin(p * static_cast<float>(vibrato) * std::numbers::pi_v<float>);
        if (wave < 0) wave *= elasticity;
        t->localScale = rest + punch * (wave * (1 - p));
    }
};

// Runs a callback; false when the tween must not go on (the callback killed or restarted it,
// or disabled its owner).
bool Call(const std::function<void()>& f, const TweenCore& c, unsigned gen) {
    if (f) f();
    return c.Live(gen);
}

// The core is taken by value, so the coroutine frame keeps it alive across its pauses even when no
// handle is left.
Routine Play(std::shared_ptr<TweenCore> c, unsigned gen) {
    if (c->o.delay > 0) {
        if (c->o.ignoreTimeScale) {
            const double due = c->Now() + c->o.delay;
            Wait::Until delayed([c, due] { return c->Now() >= due; });
            co_await delayed;
        } else {
            co_await Wait::Seconds(c->o.delay);
        }
        if (!c->Live(gen)) co_return;
    }
    // `captured` outlives restarts and kills, so later plays start from the first start value
    // instead of wherever the target stands now.
    if (!c->captured) {
        c->Capture();
        c->captured = true;
    }
    if (!Call(c->o.onStart, *c, gen)) co_return;
    const double duration = std::max(0.0, c->o.duration);
    double loopStart = c->Now();
    for (int loop = 0; c->o.loops < 0 || loop < std::max(1, c->o.loops); ++loop) {
        while (true) {
            const double t = duration > 0 ? (c->Now() - loopStart) / duration : 1;
            // After a long frame several loops can end here without a pause: with duration 0.1 and
            // 0.35 seconds gone, loops 0 to 2 each apply their end and fire their callbacks, then
            // loop 3 goes on at about 0.5.
            c->Step(t, loop);
            if (!Call(c->o.onUpdate, *c, gen)) co_return;
            if (t >= 1) break;
            co_await Wait::NextFrame();
            if (!c->Live(gen)) co_return;
        }
        if (!Call(c->o.onStepComplete, *c, gen)) co_return;
        // The next loop starts where this one should have ended, so loops do not drift; a
        // tween without duration waits a frame between loops instead of spinning.
        if (duration > 0) {
            loopStart += duration;
        } else {
            // The wait follows the last loop too, so onComplete of a tween without duration comes
            // a frame after its onStepComplete.
            co_await Wait::NextFrame();
            if (!c->Live(gen)) co_return;
        }
    }
    // Set before the callback, so that IsComplete is already true inside onComplete and a restart
    // made there is not marked finished afterwards.
    c->finished = true;
    Call(c->o.onComplete, *c, gen);
}

bool Launch(const std::shared_ptr<TweenCore>& c) {
    Component* owner = c->owner.Get();
    if (!owner) {
        Debug::LogError("Tween couldn't be started: its owner is destroyed");
        return false;
    }
    // The new number makes any earlier play of this core fail its Live check.
    const unsigned gen = ++c->generation;
    c->finished = false;
    c->killed = false;
    c->routine = owner->StartRoutine(Play(c, gen));
    return static_cast<bool>(c->routine);
}

template <class Core>
Tween Start(Component& owner, Object* target, std::shared_ptr<Core> core, TweenOptions&& options) {
    core->o = std::move(options);
    core->owner = &owner;
    if (target) {
        core->target = target;
        core->hasTarget = true;
    }
    // The result is not needed: the handle is returned even when the launch fails, and a later
    // Restart can try again with the same core.
    Launch(core);
    return Tween(std::move(core));
}

}  // namespace
}  // namespace detail

bool Tween::IsPlaying() const {
    return core_ && !core_->finished && core_->Live(core_->generation) && core_->routine.IsRunning();
}

bool Tween::IsComplete() const { return core_ && core_->finished; }

bool Tween::Restart() {
    if (!core_) return false;
    core_->routine.Stop();
    // Without a capture there is no start value to go back to. The value returns at once, before
    // any delay, and a value tween's setter is called for it.
    if (core_->captured && (!core_->hasTarget || core_->target)) core_->Apply(0, 0);
    return detail::Launch(core_);
}

void Tween::Kill(bool complete) {
    if (!core_ || core_->killed) return;
    // Must be read before the changes below, since IsPlaying is false once `killed` is set.
    const bool wasRunning = IsPlaying();
    ++core_->generation;
    core_->killed = true;
    core_->routine.Stop();
    if (!complete || !wasRunning) return;
    // A kill during the delay comes before Play has captured, and Step needs the start value and
    // the resolved end value.
    if (!core_->captured) {
        core_->Capture();
        core_->captured = true;
    }
    core_->Step(1, core_->LastLoop());
    core_->finished = true;
    if (core_->o.onComplete) core_->o.onComplete();
}

namespace Tweens {

Tween Value(Component& owner, float from, float to, std::function<void(float)> setter, TweenOptions options) {
    auto c = std::make_shared<detail::ValueCore<float>>();
    c->from = from;
    c->to = to;
    c->setter = std::move(setter);
    return detail::Start(owner, nullptr, std::move(c), std::move(options));
}

Tween Value(Component& owner, Vector3 from, Vector3 to, std::function<void(Vector3)> setter, TweenOptions options) {
    auto c = std::make_shared<detail::ValueCore<Vector3>>();
    c->from = from;
    c->to = to;
    c->setter = std::move(setter);
    return detail::Start(owner, nullptr, std::move(c), std::move(options));
}

Tween LocalMove(Component& owner, Transform& target, Vector3 to, TweenOptions options) {
    auto c = std::make_shared<detail::LocalMoveCore>();
    c->to = to;
    return detail::Start(owner, &target, std::move(c), std::move(options));
}

Tween AnchorPos(Component& owner, RectTransform& target, Vector2 to, TweenOptions options) {
    auto c = std::make_shared<detail::AnchorPosCore>();
    c->to = to;
    return detail::Start(owner, &target, std::move(c), std::move(options));
}

Tween PunchScale(Component& owner, Transform& target, Vector3 punch, TweenOptions options, int vibrato,
                 float elasticity) {
    auto c = std::make_shared<detail::PunchScaleCore>();
    c->punch = punch;
    // Zero would keep the sine at 0 and the scale would never move.
    c->vibrato = std::max(1, vibrato);
    c->elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    return detail::Start(owner, &target, std::move(c), std::move(options));
}

}  // namespace Tweens
}  // namespace vx::uikit
