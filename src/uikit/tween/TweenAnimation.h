#pragma once
// TweenAnimation: one tween set up in a scene or template, played by its component. An object
// may carry several; each has an `id`, and RestartById restarts those of one object whose id
// matches (a pickup restarts its animation "1" when it comes back).
//
//   {"type": "TweenAnimation", "id": "1", "animationType": "LocalMove", "endValue": [0, 0.5, 0],
//    "relative": true, "duration": 1.2, "ease": "InOutSine", "loops": -1, "loopType": "Yoyo"}
//
// With `autoPlay` it plays whenever it is enabled, from the start; disabling it stops it (its
// events never fire after). `target` is the animated object, its own object when unset; the
// start value is read from the target when the animation first plays, and every restart puts
// the target back there first.

#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "uikit/tween/Tween.h"

namespace vx::engine {
class GameObject;
}

namespace vx::uikit {

enum class TweenAnimationType { LocalMove, AnchorPos, PunchScale };

inline constexpr EnumNameTable<TweenAnimationType, 3> kTweenAnimationTypeNames{{
    {TweenAnimationType::LocalMove, "LocalMove"},
    {TweenAnimationType::AnchorPos, "AnchorPos"},
    {TweenAnimationType::PunchScale, "PunchScale"},
}};
inline constexpr EnumNameTable<LoopType, 3> kLoopTypeNames{{
    {LoopType::Restart, "Restart"},
    {LoopType::Yoyo, "Yoyo"},
    {LoopType::Incremental, "Incremental"},
}};

class TweenAnimation : public engine::Component {
    VX_TYPE(TweenAnimation, engine::Component)
public:
    std::string id;
    TweenAnimationType animationType = TweenAnimationType::LocalMove;
    engine::Ref<engine::GameObject> target;  // its own object when unset
    // LocalMove: the end position; AnchorPos: x and y of the end position; PunchScale: the punch.
    engine::Vector3 endValue{0, 0, 0};
    bool relative = false;
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1;  // -1: until stopped
    LoopType loopType = LoopType::Restart;
    bool ignoreTimeScale = false;
    bool autoPlay = true;
    int vibrato = 10;       // PunchScale
    float elasticity = 1;   // PunchScale
    engine::Event<> onStart;
    engine::Event<> onStepComplete;
    engine::Event<> onComplete;

    // Plays from the start (see the header comment). False when it cannot run now: the
    // component is inactive, or its target lacks what the animation moves (logged).
    bool Restart();
    void Kill(bool complete = false);
    bool IsPlaying() const { return tween_.IsPlaying(); }
    // Restarts the animations of this object whose id is `animationId`; returns how many.
    int RestartById(const std::string& animationId);
    static int RestartById(engine::GameObject& object, const std::string& animationId);

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(engine::Describer<TweenAnimation>& d);

private:
    Tween tween_;
};

}  // namespace vx::uikit

namespace vx::engine {
template <>
struct Codec<vx::uikit::TweenAnimationType>
    : vx::uikit::NamedEnumCodec<vx::uikit::TweenAnimationType, vx::uikit::kTweenAnimationTypeNames> {};
template <>
struct Codec<vx::uikit::LoopType> : vx::uikit::NamedEnumCodec<vx::uikit::LoopType, vx::uikit::kLoopTypeNames> {};
}  // namespace vx::engine
