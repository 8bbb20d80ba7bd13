#pragma once
// NumberPopUpAnimation: plays one of its clips on a popped score number each time the number is
// enabled (each time the pool hands it out): a clip index drawn uniformly from all clips. The
// clip moves the number's anchored position up from where it was handed out, scales it and fades
// every graphic under it; when the clip has ended the number holds its last pose (the display
// takes it back). With no clips it stays as handed out.

#include <random>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "presentation/PopUpClip.h"

namespace vx::engine {
class Graphic;
}

namespace Vexbrum {

class NumberPopUpAnimation : public vx::engine::Component {
    VX_TYPE(NumberPopUpAnimation, vx::engine::Component)
public:
    std::vector<PopUpClip> clips;
    int index = -1;  // the clip chosen last; -1 before the first

    // Plays clip `i` from its beginning (out-of-range indices are ignored).
    void Play(int i);
    bool IsPlaying() const { return playing_; }
    float clipTime() const { return time_; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    static void Describe(vx::engine::Describer<NumberPopUpAnimation>& d);

private:
    void Apply();

    std::mt19937 rng_{std::random_device{}()};
    std::vector<std::pair<vx::engine::Graphic*, float>> graphics_;  // and their own opacity
    vx::engine::Vector2 base_{0};
    float time_ = 0;
    bool playing_ = false;
};

}  // namespace Vexbrum
