#pragma once
// ScriptPlayer: plays a --script file through the same input path a player uses. A script
// is a JSON list of steps at game times (seconds since start):
//   {"at": 1.5, "click": "Settings/ResetButton"}        press and release on a widget
//   {"at": 2, "type": ["Lobby/NicknameField", "Ann"]}   click the field, type, press Return
//   {"at": 2.5, "key": "Escape"}                         press and release a key
//   {"at": 2.6, "text": "Ann"}                           type text on the keyboard
//   {"at": 2.8, "screenshot": "shot.png"}                photograph this frame (the window's)
//   {"at": 2.9, "inspect": "state.json"}                 write the --inspect snapshot now
//   {"at": 3, "quit": true}                              ask the application to quit
// Pointer steps drive the mouse as one finger (MouseFinger), as the window's mouse does:
//   {"at": 4, "press": [640, 200]}                       press at a logical screen point
//   {"at": 4, "press": "Lobby/PlayButton"}               ... or on a widget's centre
//   {"at": 4.1, "move": [900, 200], "over": 0.8}         drag there in a straight line, one
//                                                        step per frame over 0.8 s (0: at once)
//   {"at": 5, "release": true}                           lift where it is (or "release": [x, y])
// Screen points are the game's logical screen, 1280 x 720, origin bottom-left.
// With a window, every pointer, key and text event of the script enters the window's own
// event queue (InputSystem::scriptWindow) and reaches the game the way the real mouse and
// keyboard do; headless, the script plays them through its own MouseFinger. Without a window
// a screenshot step fails. A screenshot or snapshot that cannot be written is logged and
// counted as a failed step.
// A target is "Scene/path" (the scene's name, then a path from a root or a unique object
// name in that scene) or a plain path in any loaded scene. A target that cannot be found or
// has no rectangle when its step is due is logged and counted as a failed step.

#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/MouseFinger.h"

namespace vx::engine {

class GameObject;

class ScriptPlayer : public InputSource, public std::enable_shared_from_this<ScriptPlayer> {
public:
    // Throws std::runtime_error with a one-line reason when the script is malformed.
    static std::shared_ptr<ScriptPlayer> FromJson(const std::string& text);
    void Poll(double now, std::vector<InputEvent>& out) override;
    int failedSteps() const { return failed_; }
    bool finished() const { return next_ >= steps_.size() && queue_.Empty() && !motion_.active; }

    static GameObject* ResolveTarget(const std::string& target);
    static Key ParseKey(const std::string& name);

private:
    struct Step {
        double at;
        std::string kind;  // click, type, key, text, screenshot, inspect, quit, press, move, release
        std::string target;
        std::string text;  // typed text, or the file of a screenshot or snapshot
        Key key = Key::None;
        bool hasPoint = false;  // pointer steps: `point` given instead of a target (or none)
        Vector2 point{0, 0};
        double over = 0;
    };
    // Where a pointer step goes; false (logged, counted) when its widget cannot be found.
    bool PointOf(const Step& s, Vector2& out);
    void Drag(double now);
    void Photograph(const Step& s);
    void Deliver(const InputEvent& e, std::vector<InputEvent>& out);
    MouseFinger mouse_;    // headless: the script's own mouse
    Vector2 pointer_{0, 0};  // where the script's pointer is
    struct Motion {
        bool active = false;
        Vector2 from{0, 0}, to{0, 0};
        double start = 0, end = 0;
    } motion_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    // The due steps' events: pointer presses, moves and releases of the left button, keys and
    // text, one press per frame.
    ScriptedInput queue_;
    int failed_ = 0;
};

}  // namespace vx::engine
