#pragma once
// Input: touches, pointer buttons, keys and typed text of the current frame, filled at the
// start of each frame (World phase 1) from the input sources: SDL in the window, a scripted
// source in tests, --script and --autoplay. Positions are screen pixels, origin bottom-left.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/World.h"

namespace vx::engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0, 0};
    Vector2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
};

enum class Key { None, Return, Escape, Backspace, Space, LeftArrow, RightArrow, UpArrow, DownArrow, W, A, S, D, Count };

// One raw event from a source; InputSystem turns them into the frame's state.
struct InputEvent {
    enum class Kind { TouchDown, TouchMove, TouchUp, PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text };
    Kind kind;
    int id = 0;  // finger id or mouse button
    Vector2 position{0, 0};
    Key key = Key::None;
    std::string text;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Appends the events due by `now` (game time of the frame).
    virtual void Poll(double now, std::vector<InputEvent>& out) = 0;
};

// A source that plays events at set game times: tests, --script, --autoplay.
class ScriptedInput : public InputSource {
public:
    void At(double time, InputEvent e);
    void TouchDown(double t, int finger, Vector2 p) { At(t, {InputEvent::Kind::TouchDown, finger, p}); }
    void TouchMove(double t, int finger, Vector2 p) { At(t, {InputEvent::Kind::TouchMove, finger, p}); }
    void TouchUp(double t, int finger, Vector2 p) { At(t, {InputEvent::Kind::TouchUp, finger, p}); }
    // A pointer press and release one frame apart at `p`.
    void Click(double t, Vector2 p);
    void TypeText(double t, const std::string& text);
    void PressKey(double t, Key k);
    // Events handed in from outside at once (the script runner resolves targets late).
    void Now(InputEvent e) { At(-1, std::move(e)); }
    bool Empty() const { return events_.empty(); }
    void Poll(double now, std::vector<InputEvent>& out) override;

private:
    std::vector<std::pair<double, InputEvent>> events_;  // kept sorted by time, stable
};

// The window as a script plays it: a script's pointer, key and text events go into the
// window's own event queue and come back out of the window's input source, exactly as a
// player's do; and the window photographs its frames. Headless there is none, and scripts
// play straight into the input system.
class ScriptWindow {
public:
    virtual ~ScriptWindow() = default;
    // Queues `e` as the window's own event: PointerDown, PointerMove or PointerUp of the left
    // button at a logical screen point, KeyDown, KeyUp or Text. It comes out of the window's
    // source in this frame when that source is polled after the script, else in the next.
    virtual void Inject(const InputEvent& e) = 0;
    // Writes the frame being made, once it is drawn, to `file` as PNG; then `done(true, "")`,
    // or `done(false, reason)` when it cannot be written or the window closes first.
    virtual void Photograph(const std::string& file, std::function<void(bool, const std::string&)> done) = 0;
};

// Turns source events into the frame state and hands pointer events to the UI event system.
class InputSystem : public WorldSystem {
public:
    static InputSystem& Get();  // of the current world, made on first use
    void AddSource(std::shared_ptr<InputSource> s) { sources_.push_back(std::move(s)); }
    void ClearSources() { sources_.clear(); }
    void BeginFrame() override;

    std::vector<Touch> touches;
    Vector2 mousePosition{0, 0};
    bool mouseHeld[3] = {false, false, false};
    bool mouseDown[3] = {false, false, false};
    bool mouseUp[3] = {false, false, false};
    bool keyHeld[static_cast<int>(Key::Count)] = {};
    bool keyDown[static_cast<int>(Key::Count)] = {};
    bool keyUp[static_cast<int>(Key::Count)] = {};
    std::string inputString;
    // The events of this frame, in order, for the UI event system.
    std::vector<InputEvent> frameEvents;
    // The window scripts play through while one is attached (it sets and clears this).
    ScriptWindow* scriptWindow = nullptr;

private:
    std::vector<std::shared_ptr<InputSource>> sources_;
    std::unique_ptr<InputSystem> self_;
};

namespace Input {
int touchCount();
Touch GetTouch(int index);
const std::vector<Touch>& touches();
bool touchSupported();
Vector2 mousePosition();
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
bool GetKey(Key k);
bool GetKeyDown(Key k);
bool GetKeyUp(Key k);
const std::string& inputString();
}  // namespace Input

}  // namespace vx::engine
