#pragma once
// MouseFinger: the mouse as one finger. A desktop player presses, drags sideways to steer and
// swipes up to boost with the left button exactly as a phone player does with a finger, so
// the left button becomes touches of finger kFingerId (which also press the widgets); the
// pointer's position follows every motion. The window's mouse and the scripts' pointer
// steps both go through here.

#include <vector>

#include "engine/input/Input.h"

namespace vx::engine {

class MouseFinger {
public:
    static constexpr int kFingerId = 0;  // real touch fingers get ids from 1 up

    void Press(Vector2 p, std::vector<InputEvent>& out);
    void Move(Vector2 p, std::vector<InputEvent>& out);
    void Release(Vector2 p, std::vector<InputEvent>& out);
    bool down() const { return down_; }
    Vector2 position() const { return position_; }

private:
    bool down_ = false;
    Vector2 position_{0, 0};
};

}  // namespace vx::engine
