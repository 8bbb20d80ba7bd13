/*
 * Gathers raw input events once per frame and folds them into the touches, buttons, keys and text
 * that game code reads. ScriptedInput keeps a time-sorted list, and its Poll hands out what is due
 * while spreading presses and releases over frames. InputSystem::BeginFrame clears the one-frame
 * state, polls the sources into frameEvents, applies those events in order and then runs the UI
 * event system. The functions in namespace Input read the result from the current world's system.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <map>

#include "engine/ui/EventSystem.h"

namespace vx::engine {

void ScriptedInput::At(double time, InputEvent e) {
    // upper_bound finds the first event later than `time`, so an event with an equal time lands
    // behind those already there and insertion order is kept.
    auto it = std::upper_bound(events_.begin(), events_.end(), time,
                               [](double t, const auto& p) { return t < p.first; });
    events_.insert(it, {time, std::move(e)});
}

// The tiny offset only fixes the order. Poll does the parting: it ends its batch at a second press
// or release of the pointer, even when both are due.
void ScriptedInput::Click(double t, Vector2 p) {
    At(t, {InputEvent::Kind::PointerDown, 0, p});
    // Released in the next frame: the press and the release are seen as two frames.
    At(t + 1e-6, {InputEvent::Kind::PointerUp, 0, p});
}

void ScriptedInput::TypeText(double t, const std::string& text) {
    InputEvent e{InputEvent::Kind::Text};
    e.text = text;
    At(t, e);
}

void ScriptedInput::PressKey(double t, Key k) {
    InputEvent d{InputEvent::Kind::KeyDown};
    d.key = k;
    At(t, d);
    InputEvent u{InputEvent::Kind::KeyUp};
    u.key = k;
    At(t + 1e-6, u);
}

void ScriptedInput::Poll(double now, std::vector<InputEvent>& out) {
    // At most one press or release per pointer per frame, so that a click spans two frames.
    bool pointerSeen = false;
    // Fingers are tracked by id, so two can go down in one frame, while all pointer buttons share
    // one flag.
    std::map<int, bool> fingerSeen;
    bool keySeen[static_cast<int>(Key::Count)] = {};
    std::size_t i = 0;
    while (i < events_.size() && events_[i].first <= now) {
        const InputEvent& e = events_[i].second;
        const bool pointer = e.kind == InputEvent::Kind::PointerDown || e.kind == InputEvent::Kind::PointerUp;
        const bool finger = e.kind == InputEvent::Kind::TouchDown || e.kind == InputEvent::Kind::TouchUp;
        const bool key = e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp;
        // Stopping also holds back whatever is queued behind the blocked event. With a press, a
        // release and text all due, the first Poll gives the press and the second gives the
        // release and the text.
        if ((pointer && pointerSeen) || (finger && fingerSeen[e.id]) || (key && keySeen[static_cast<int>(e.key)])) {
            // Later ones wait a frame; keep order by stopping here.
            break;
        }
        if (pointer) pointerSeen = true;
        if (finger) fingerSeen[e.id] = true;
        if (key) keySeen[static_cast<int>(e.key)] = true;
        out.push_back(e);
        ++i;
    }
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(i));
}

InputSystem& InputSystem::Get() {
    World& w = World::Current();
    if (auto* s = w.GetSystem<InputSystem>()) return *s;
    // Owned by a per-world holder component-free: kept in a static map keyed by the world.
    static std::map<World*, std::unique_ptr<InputSystem>> owned;
    // The map owns the system and the world gets a plain pointer. A slot may already be filled,
    // for instance when a new world has the address of an earlier one; the assignment then
    // replaces the old system.
    auto& slot = owned[&w];
    slot = std::make_unique<InputSystem>();
    w.AddSystem(slot.get());
    return *slot;
}

void InputSystem::BeginFrame() {
    // Touches that ended last frame go; the others become stationary until they move.
    std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    // Only the down and up flags last one frame; mouseHeld and keyHeld carry over until a release
    // arrives.
    for (int b = 0; b < 3; ++b) mouseDown[b] = mouseUp[b] = false;
    for (auto& k : keyDown) k = false;
    for (auto& k : keyUp) k = false;
    inputString.clear();
    frameEvents.clear();

    const double now = World::Current().time;
    // Sources append in the order they were added, so that order, not event time, decides how
    // events of different sources mix.
    for (auto& s : sources_) s->Poll(now, frameEvents);

    auto findTouch = [&](int id) -> Touch* {
        for (Touch& t : touches)
            if (t.fingerId == id) return &t;
        return nullptr;
    };
    for (const InputEvent& e : frameEvents) {
        switch (e.kind) {
            case InputEvent::Kind::TouchDown: {
                Touch t;
                t.fingerId = e.id;
                t.position = e.position;
                t.phase = TouchPhase::Began;
                // A finger already listed is overwritten, which keeps one entry per finger id.
                if (Touch* old = findTouch(e.id)) *old = t;
                else touches.push_back(t);
                break;
            }
            case InputEvent::Kind::TouchMove:
                if (Touch* t = findTouch(e.id)) {
                    // Deltas add up within a frame: moves from x = 10 to 13 and then to 18 give 3
                    // + 5 = 8.
                    t->deltaPosition += e.position - t->position;
                    t->position = e.position;
                    // A touch that begins and moves in one frame stays Began, so readers do not
                    // miss its start.
                    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
                }
                break;
            case InputEvent::Kind::TouchUp:
                if (Touch* t = findTouch(e.id)) {
                    t->deltaPosition += e.position - t->position;
                    t->position = e.position;
                    // The entry stays listed until the next BeginFrame, which gives readers one
                    // frame to see the end.
                    t->phase = TouchPhase::Ended;
                }
                break;
            case InputEvent::Kind::PointerDown:
                if (e.id >= 0 && e.id < 3) {
                    mousePosition = e.position;
                    mouseDown[e.id] = mouseHeld[e.id] = true;
                }
                break;
            case InputEvent::Kind::PointerMove: mousePosition = e.position; break;
            case InputEvent::Kind::PointerUp:
                if (e.id >= 0 && e.id < 3) {
                    mousePosition = e.position;
                    mouseUp[e.id] = true;
                    mouseHeld[e.id] = false;
                }
                break;
            case InputEvent::Kind::KeyDown:
                keyDown[static_cast<int>(e.key)] = keyHeld[static_cast<int>(e.key)] = true;
                break;
            case InputEvent::Kind::KeyUp:
                keyUp[static_cast<int>(e.key)] = true;
                keyHeld[static_cast<int>(e.key)] = false;
                break;
            case InputEvent::Kind::Text: inputString += e.text; break;
        }
    }
    EventSystem::Process(*this);
}

namespace Input {
int touchCount() { return static_cast<int>(InputSystem::Get().touches.size()); }
// An index outside the list throws std::out_of_range; a negative one turns into a huge unsigned
// value and throws too.
Touch GetTouch(int i) { return InputSystem::Get().touches.at(static_cast<std::size_t>(i)); }
const std::vector<Touch>& touches() { return InputSystem::Get().touches; }
bool touchSupported() { return true; }
Vector2 mousePosition() { return InputSystem::Get().mousePosition; }
// The range test comes first, so a button outside 0..2 reads as not pressed and never indexes the
// array.
bool GetMouseButton(int b) { return b >= 0 && b < 3 && InputSystem::Get().mouseHeld[b]; }
bool GetMouseButtonDown(int b) { return b >= 0 && b < 3 && InputSystem::Get().mouseDown[b]; }
bool GetMouseButtonUp(int b) { return b >= 0 && b < 3 && InputSystem::Get().mouseUp[b]; }
bool GetKey(Key k) { return InputSystem::Get().keyHeld[static_cast<int>(k)]; }
bool GetKeyDown(Key k) { return InputSystem::Get().keyDown[static_cast<int>(k)]; }
bool GetKeyUp(Key k) { return InputSystem::Get().keyUp[static_cast<int>(k)]; }
const std::string& inputString() { return InputSystem::Get().inputString; }
}  // namespace Input

}  // namespace vx::engine
