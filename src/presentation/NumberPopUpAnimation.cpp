/*
 * Poses a popped number from a clip: enabling draws a clip, Play records the handed-out position
 * and restarts the clock, and Update advances it. Apply computes each pose afresh from that
 * recorded position and the opacities read in Awake, so nothing accumulates from frame to frame.
 */
#include "presentation/NumberPopUpAnimation.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(NumberPopUpAnimation)

void NumberPopUpAnimation::Describe(Describer<NumberPopUpAnimation>& d) {
    d.Field("clips", &NumberPopUpAnimation::clips);
    d.Field("index", &NumberPopUpAnimation::index).InspectOnly();
}

void NumberPopUpAnimation::Awake() {
    // The opacities are read once, before the first fade; reading them later would take an already
    // faded value as a graphic's own.
    for (Graphic* g : gameObject().GetComponentsInChildren<Graphic>(true)) graphics_.emplace_back(g, g->color.a);
}

void NumberPopUpAnimation::OnEnable() {
    if (clips.empty()) return;
    index = std::uniform_int_distribution<int>(0, static_cast<int>(clips.size()) - 1)(rng_);
    Play(index);
}

void NumberPopUpAnimation::Play(int i) {
    if (i < 0 || i >= static_cast<int>(clips.size())) return;
    index = i;
    // The pool hands the number out at a local position; the clip moves it from there.
    base_ = Vector2{transform().localPosition.x, transform().localPosition.y};
    time_ = 0;
    playing_ = true;
    // Posed at once, so the number does not show the end pose of its previous use until the next
    // Update.
    Apply();
}

void NumberPopUpAnimation::Update() {
    if (!playing_) return;
    time_ += static_cast<float>(Time::deltaTime());
    Apply();
    // Tested after Apply, so the step that crosses the end still writes the final pose.
    if (time_ >= clips[static_cast<std::size_t>(index)].duration) playing_ = false;
}

void NumberPopUpAnimation::Apply() {
    const PopUpClip& clip = clips[static_cast<std::size_t>(index)];
    const Vector2 at = base_ + clip.OffsetAt(time_);
    if (auto* rt = GetComponent<RectTransform>()) rt->anchoredPosition = at;
    transform().localPosition = Vector3{at.x, at.y, transform().localPosition.z};
    const float s = clip.ScaleAt(time_);
    transform().localScale = Vector3{s, s, s};
    const float a = clip.AlphaAt(time_);
    for (auto& [g, own] : graphics_) g->color.a = own * a;
}

}  // namespace Vexbrum
