#pragma once
// Tweens: a value, a local position, an anchored position or a punch of the scale, moved over
// time with an easing curve, a delay, loops and callbacks.
//
//   Tween t = Tweens::LocalMove(*this, transform(), {0, 2, 0}, {.duration = 0.5, .loops = -1,
//                               .loopType = LoopType::Yoyo});
//
// A tween is a routine of the component that made it (`owner`), advanced once per frame in the
// routine phase of the frame loop (after Update) on the scaled game clock, or the unscaled one.
// Disabling or destroying the owner ends it, as it ends every routine, and none of its
// callbacks runs after that, not even later in the same frame. A tween whose animated object
// is destroyed ends quietly too. The `Tween` handle can restart the tween from the start
// values it read when it first played, or kill it (optionally jumping to its end).
//
// Order within a frame: the value is applied, then onUpdate; at the end of each loop
// onStepComplete; after the last loop onComplete. onStart runs once per play, after the delay.

#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "uikit/tween/Ease.h"

namespace vx::engine {
class Transform;
class RectTransform;
}  // namespace vx::engine

namespace vx::uikit {

enum class LoopType {
    Restart,      // every loop runs from the start value to the end value
    Yoyo,         // every other loop runs backwards
    Incremental,  // every loop goes on from where the last one ended, by the same change
};

struct TweenOptions {
    double duration = 1;   // seconds per loop; 0 jumps to the end value
    double delay = 0;      // seconds before the first loop (and before onStart)
    Ease ease = Ease::OutQuad;
    int loops = 1;         // -1: loops until it is killed or its owner goes
    LoopType loopType = LoopType::Restart;
    bool ignoreTimeScale = false;
    bool relative = false; // LocalMove, AnchorPos: `to` is an offset from the start value
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onStepComplete;
    std::function<void()> onComplete;
};

namespace detail {
struct TweenCore;
}

class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

    // Started and neither finished nor killed, and its owner still runs it.
    bool IsPlaying() const;
    bool IsComplete() const;
    explicit operator bool() const { return static_cast<bool>(core_); }

    // Puts the animated value back to where the tween first started and plays it again from
    // the beginning (delay included). False, with the error logged, when the owner is
    // inactive, destroyed, or the tween was never made.
    bool Restart();
    // Ends the tween. `complete`: first applies the end value and runs onComplete.
    void Kill(bool complete = false);

private:
    std::shared_ptr<detail::TweenCore> core_;
};

namespace Tweens {
// `setter` receives the value each frame.
Tween Value(engine::Component& owner, float from, float to, std::function<void(float)> setter,
            TweenOptions options = {});
Tween Value(engine::Component& owner, engine::Vector3 from, engine::Vector3 to,
            std::function<void(engine::Vector3)> setter, TweenOptions options = {});
// From the local position the target has when the tween starts (after the delay).
Tween LocalMove(engine::Component& owner, engine::Transform& target, engine::Vector3 to,
                TweenOptions options = {});
// RectTransform::anchoredPosition, from the value it has when the tween starts.
Tween AnchorPos(engine::Component& owner, engine::RectTransform& target, engine::Vector2 to,
                TweenOptions options = {});
// Shakes the local scale around the scale it has when the tween starts, by up to `punch`,
// `vibrato` times, dying out; `elasticity` 0..1 is how far it swings past the rest scale
// on the way back. It always ends at the rest scale.
Tween PunchScale(engine::Component& owner, engine::Transform& target, engine::Vector3 punch,
                 TweenOptions options = {}, int vibrato = 10, float elasticity = 1);
}  // namespace Tweens

}  // namespace vx::uikit
