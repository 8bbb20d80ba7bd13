/*
 * Lets a scene or template describe a tween as component fields, and plays it. The first
 * successful Restart turns the fields into options and builds the tween; later ones replay that
 * same tween, so the start value it captured is kept and field changes made since are not picked
 * up. OnEnable and OnDisable drive it through Restart and Kill, and RestartById reaches the
 * animations of one object by their id.
 */
#include "uikit/tween/TweenAnimation.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/RectTransform.h"

namespace vx::uikit {

using namespace vx::engine;

VX_REGISTER(TweenAnimation)

void TweenAnimation::Describe(Describer<TweenAnimation>& d) {
    d.Field("id", &TweenAnimation::id);
    d.Field("animationType", &TweenAnimation::animationType);
    d.Field("target", &TweenAnimation::target);
    d.Field("endValue", &TweenAnimation::endValue);
    d.Field("relative", &TweenAnimation::relative);
    d.Field("duration", &TweenAnimation::duration).Min(0);
    d.Field("delay", &TweenAnimation::delay).Min(0);
    d.Field("ease", &TweenAnimation::ease);
    // The lower limit admits -1, which stands for endless loops.
    d.Field("loops", &TweenAnimation::loops).Min(-1);
    d.Field("loopType", &TweenAnimation::loopType);
    d.Field("ignoreTimeScale", &TweenAnimation::ignoreTimeScale);
    d.Field("autoPlay", &TweenAnimation::autoPlay);
    d.Field("vibrato", &TweenAnimation::vibrato).Min(1);
    d.Field("elasticity", &TweenAnimation::elasticity).Range(0, 1);
    d.Field("onStart", &TweenAnimation::onStart);
    d.Field("onStepComplete", &TweenAnimation::onStepComplete);
    d.Field("onComplete", &TweenAnimation::onComplete);
    d.Method("Restart", &TweenAnimation::Restart);
    // The cast picks the member overload; the static one shares the name, so a bare address would
    // be ambiguous.
    d.Method("RestartById", static_cast<int (TweenAnimation::*)(const std::string&)>(&TweenAnimation::RestartById));
}

bool TweenAnimation::Restart() {
    if (tween_) return tween_.Restart();
    // Only the animated object changes with `target`; the routine is still owned by this
    // component, so disabling this component is what stops it.
    GameObject* go = target ? target.Get() : &gameObject();
    TweenOptions o;
    o.duration = duration;
    o.delay = delay;
    o.ease = ease;
    o.loops = loops;
    o.loopType = loopType;
    o.ignoreTimeScale = ignoreTimeScale;
    o.relative = relative;
    // The events are read when they fire, so bindings added later are honoured.
    o.onStart = [this] { onStart.Invoke(); };
    o.onStepComplete = [this] { onStepComplete.Invoke(); };
    o.onComplete = [this] { onComplete.Invoke(); };
    switch (animationType) {
        case TweenAnimationType::LocalMove:
            tween_ = Tweens::LocalMove(*this, go->transform(), endValue, std::move(o));
            break;
        case TweenAnimationType::AnchorPos: {
            auto* rt = go->GetComponent<RectTransform>();
            if (!rt) {
                Debug::LogError("TweenAnimation on '" + GetName() + "': AnchorPos needs a RectTransform on '" +
                                go->GetName() + "'");
                // `tween_` is still empty here, so the next Restart looks for the RectTransform
                // again.
                return false;
            }
            tween_ = Tweens::AnchorPos(*this, *rt, {endValue.x, endValue.y}, std::move(o));
            break;
        }
        case TweenAnimationType::PunchScale:
            tween_ = Tweens::PunchScale(*this, go->transform(), endValue, std::move(o), vibrato, elasticity);
            break;
    }
    // On an inactive component the factory still returns a handle, but it is neither playing nor
    // complete, so this gives false. The handle stays, and a later call takes the short way at the
    // top.
    return tween_.IsPlaying() || tween_.IsComplete();
}

void TweenAnimation::Kill(bool complete) { tween_.Kill(complete); }

int TweenAnimation::RestartById(const std::string& animationId) { return RestartById(gameObject(), animationId); }

// Looks at the components of this one object, and counts only animations that really started: a
// match whose Restart fails is left out.
int TweenAnimation::RestartById(GameObject& object, const std::string& animationId) {
    int n = 0;
    for (TweenAnimation* a : object.GetComponents<TweenAnimation>())
        if (a->id == animationId && a->Restart()) ++n;
    return n;
}

// The first enable builds the tween. A later one replays the tween that OnDisable killed,
// beginning at the start value captured back then.
void TweenAnimation::OnEnable() {
    if (autoPlay) Restart();
}

// Routines end with the owner's disable by themselves; this marks the handle killed so that
// IsPlaying reads false and a later Restart starts clean.
void TweenAnimation::OnDisable() { tween_.Kill(); }

}  // namespace vx::uikit
