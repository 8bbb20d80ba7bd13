#pragma once
// SdlInput: the window's input source. Each frame it drains SDL's events into the game's
// input path: the left mouse button as one finger (MouseFinger), real touches as fingers,
// keys (Escape is the back key; arrows and WASD steer and boost in the car), typed text for
// the text fields. F11 switches full screen; the window's close button quits the game the
// way SIGTERM does (the game saves first).

#include <map>
#include <memory>

#include "engine/input/Input.h"
#include "engine/input/MouseFinger.h"

union SDL_Event;

namespace vx::render {

class Window;

class SdlInput : public engine::InputSource {
public:
    explicit SdlInput(Window& window) : window_(window) {}
    void Poll(double now, std::vector<engine::InputEvent>& out) override;
    // One SDL event into game events (tests feed synthetic ones).
    void Translate(const SDL_Event& e, std::vector<engine::InputEvent>& out);

    // A script's event as an SDL event of this window, pushed onto SDL's queue: it comes back
    // through Poll and Translate like the real mouse and keyboard (see engine::ScriptWindow).
    void Inject(const engine::InputEvent& e);

    static engine::Key MapKey(int sdlKeycode);
    static int SdlKeyOf(engine::Key key);  // the main SDL keycode of a key; 0 for None

private:
    Window& window_;
    engine::MouseFinger mouse_;
    bool injectedHeld_ = false;  // the script's left button is down
    std::map<long long, int> fingers_;  // SDL finger id -> our finger id
    int nextFinger_ = 1;
};

}  // namespace vx::render
