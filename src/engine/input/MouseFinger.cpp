/*
 * Turns each mouse action into a PointerMove followed, where it applies, by a touch event of one
 * finger, with down_ deciding whether a touch is running.
 */
#include "engine/input/MouseFinger.h"

namespace vx::engine {

void MouseFinger::Press(Vector2 p, std::vector<InputEvent>& out) {
    // A second press first ends the running touch at its last position, so downs and ups stay
    // paired.
    if (down_) Release(position_, out);
    position_ = p;
    out.push_back({InputEvent::Kind::PointerMove, 0, p});
    out.push_back({InputEvent::Kind::TouchDown, kFingerId, p});
    down_ = true;
}

void MouseFinger::Move(Vector2 p, std::vector<InputEvent>& out) {
    position_ = p;
    out.push_back({InputEvent::Kind::PointerMove, 0, p});
    if (down_) out.push_back({InputEvent::Kind::TouchMove, kFingerId, p});
}

void MouseFinger::Release(Vector2 p, std::vector<InputEvent>& out) {
    position_ = p;
    out.push_back({InputEvent::Kind::PointerMove, 0, p});
    if (down_) out.push_back({InputEvent::Kind::TouchUp, kFingerId, p});
    down_ = false;
}

}  // namespace vx::engine
