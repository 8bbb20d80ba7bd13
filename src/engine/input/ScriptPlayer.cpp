/*
 * Loads a JSON list of timed steps and plays it as input. FromJson checks the whole script up
 * front and throws on the first bad step, while trouble during play is logged and counted in
 * failed_. Each Poll runs the steps that are due, puts their input events into queue_, moves a
 * running drag on, and passes what the queue releases to Deliver. The steps, the drag and the
 * position lookup share pointer_, the last position the script gave the pointer.
 */
#include "engine/input/ScriptPlayer.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Inspector.h"
#include "engine/JsonError.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"

namespace vx::engine {

// Names must match exactly, including case. Key::None is not in the table, so it can stand for an
// unknown name, and the text "None" is refused as well.
Key ScriptPlayer::ParseKey(const std::string& n) {
    static const std::pair<const char*, Key> keys[] = {
        {"Return", Key::Return}, {"Escape", Key::Escape}, {"Backspace", Key::Backspace}, {"Space", Key::Space},
        {"LeftArrow", Key::LeftArrow}, {"RightArrow", Key::RightArrow}, {"UpArrow", Key::UpArrow},
        {"DownArrow", Key::DownArrow}, {"W", Key::W}, {"A", Key::A}, {"S", Key::S}, {"D", Key::D}};
    for (const auto& [name, key] : keys)
        if (n == name) return key;
    return Key::None;
}

std::shared_ptr<ScriptPlayer> ScriptPlayer::FromJson(const std::string& text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        throw std::runtime_error("not JSON: " + DescribeJsonError(e, text));
    }
    if (!j.is_array()) throw std::runtime_error("a script is a JSON list of steps");
    auto p = std::make_shared<ScriptPlayer>();
    // Starts below the lowest time allowed, so the first step passes the order check. Equal times
    // are accepted and play in list order.
    double last = -1;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const auto& s = j[i];
        const std::string where = "step " + std::to_string(i + 1) + ": ";
        if (!s.is_object()) throw std::runtime_error(where + "not an object");
        if (!s.contains("at") || !s["at"].is_number() || s["at"].get<double>() < 0)
            throw std::runtime_error(where + "needs \"at\": seconds, 0 or more");
        Step st;
        st.at = s["at"].get<double>();
        if (st.at < last) throw std::runtime_error(where + "\"at\" goes back in time");
        last = st.at;
        // Counts the action members found. Each block overwrites st.kind, so the checks further
        // down rely on the count being exactly one before the step is kept.
        int kinds = 0;
        if (s.contains("click")) {
            ++kinds;
            if (!s["click"].is_string()) throw std::runtime_error(where + "\"click\" takes a target path");
            st.kind = "click";
            st.target = s["click"].get<std::string>();
        }
        if (s.contains("type")) {
            ++kinds;
            const auto& t = s["type"];
            if (!t.is_array() || t.size() != 2 || !t[0].is_string() || !t[1].is_string())
                throw std::runtime_error(where + "\"type\" takes [target path, text]");
            st.kind = "type";
            st.target = t[0].get<std::string>();
            st.text = t[1].get<std::string>();
        }
        if (s.contains("key")) {
            ++kinds;
            if (!s["key"].is_string() || ParseKey(s["key"].get<std::string>()) == Key::None)
                throw std::runtime_error(where + "unknown key");
            st.kind = "key";
            st.key = ParseKey(s["key"].get<std::string>());
        }
        for (const char* file : {"text", "screenshot", "inspect"}) {
            if (!s.contains(file)) continue;
            ++kinds;
            if (!s[file].is_string() || s[file].get<std::string>().empty())
                throw std::runtime_error(where + "\"" + file + "\" takes " + (std::string(file) == "text" ? "the text" : "a file name"));
            // The member name itself becomes the kind, and `text` holds either the text to type or
            // the file name to write.
            st.kind = file;
            st.text = s[file].get<std::string>();
        }
        if (s.contains("quit")) {
            ++kinds;
            if (s["quit"] != true) throw std::runtime_error(where + "\"quit\" takes true");
            st.kind = "quit";
        }
        for (const char* pointer : {"press", "move", "release"}) {
            if (!s.contains(pointer)) continue;
            ++kinds;
            st.kind = pointer;
            const auto& t = s[pointer];
            if (t.is_string()) {
                st.target = t.get<std::string>();
            } else if (t.is_array() && t.size() == 2 && t[0].is_number() && t[1].is_number()) {
                // A literal point needs no widget. A release given as true matches neither this
                // branch nor the string one, so it keeps an empty target, which PointOf reads as
                // the current pointer position.
                st.hasPoint = true;
                st.point = {t[0].get<float>(), t[1].get<float>()};
            } else if (!(st.kind == "release" && t == true)) {
                throw std::runtime_error(where + "\"" + st.kind + "\" takes [x, y] or a target path" +
                                         (st.kind == "release" ? " or true" : ""));
            }
        }
        // Comes after the pointer members because it needs the final kind: "over" is accepted only
        // on a move.
        if (s.contains("over")) {
            if (st.kind != "move" || !s["over"].is_number() || s["over"].get<double>() < 0)
                throw std::runtime_error(where + "\"over\" takes seconds, 0 or more, on a move");
            st.over = s["over"].get<double>();
        }
        if (kinds != 1) throw std::runtime_error(where + "needs exactly one of click, type, key, text, screenshot, inspect, quit, press, move, release");
        // Refuses members that play no part in the step, so a misspelt name stops the load instead
        // of being ignored.
        for (auto it = s.begin(); it != s.end(); ++it)
            if (it.key() != "at" && it.key() != st.kind && !(it.key() == "over" && st.kind == "move"))
                throw std::runtime_error(where + "unknown member \"" + it.key() + "\"");
        p->steps_.push_back(std::move(st));
    }
    return p;
}

// Finds a target in up to three ways. "Menu/Canvas/Play" first means scene Menu, active root
// Canvas and then Find("Play") below it. If that gives nothing, the whole part after the scene
// name is looked for as one object name anywhere in the scene. Last, the full target goes to the
// world's own Find, which also serves targets with no slash or no matching scene.
GameObject* ScriptPlayer::ResolveTarget(const std::string& target) {
    World& w = World::Current();
    const auto slash = target.find('/');
    if (slash != std::string::npos) {
        if (Scene* scene = w.GetSceneByName(target.substr(0, slash))) {
            const std::string rest = target.substr(slash + 1);
            const auto rslash = rest.find('/');
            for (GameObject* root : scene->GetRootGameObjects()) {
                if (!root->activeInHierarchy()) continue;
                if (rslash == std::string::npos && root->GetName() == rest) return root;
                if (rslash != std::string::npos && root->GetName() == rest.substr(0, rslash))
                    if (Transform* t = root->transform().Find(rest.substr(rslash + 1)); t && t->gameObject().activeInHierarchy())
                        return &t->gameObject();
            }
            // A unique name anywhere in the scene.
            GameObject* found = nullptr;
            for (GameObject* root : scene->GetRootGameObjects()) {
                std::vector<Transform*> stack{&root->transform()};
                while (!stack.empty()) {
                    Transform* t = stack.back();
                    stack.pop_back();
                    // Skipping an inactive object before its children are pushed leaves out its
                    // whole subtree.
                    if (!t->gameObject().activeInHierarchy()) continue;
                    if (t->gameObject().GetName() == rest) {
                        // Two active objects with the same name give null at once, without trying
                        // the world's Find, so a script never clicks an arbitrary one of them.
                        if (found) return nullptr;  // ambiguous
                        found = &t->gameObject();
                    }
                    for (Transform* c : t->children()) stack.push_back(c);
                }
            }
            if (found) return found;
        }
    }
    return w.Find(target);
}

// Picks a position in this order: a literal point, the current pointer when the target is empty,
// then the centre of the target's screen rectangle. On false the failure is already logged and
// counted and `out` is untouched, so the caller just skips the step.
bool ScriptPlayer::PointOf(const Step& s, Vector2& out) {
    if (s.hasPoint) {
        out = s.point;
        return true;
    }
    if (s.target.empty()) {
        out = pointer_;
        return true;
    }
    GameObject* go = ResolveTarget(s.target);
    RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
    if (!rt) {
        Debug::LogError("script: at " + std::to_string(s.at) + " s no widget '" + s.target + "'");
        ++failed_;
        return false;
    }
    out = rt->ScreenRect().center();
    return true;
}

// The running drag: the finger's position for this frame.
void ScriptPlayer::Drag(double now) {
    if (!motion_.active) return;
    const double span = motion_.end - motion_.start;
    // The share of the drag that has passed, capped at 1 so that a late frame does not overshoot.
    // A drag from x = 100 to 300 between 2 s and 4 s has t = 0.25 at 2.5 s and puts the pointer at
    // x = 150. A zero span jumps straight to the end.
    const float t = span > 0 ? static_cast<float>(std::min(1.0, (now - motion_.start) / span)) : 1.0f;
    const Vector2 p = motion_.from + (motion_.to - motion_.from) * t;
    // Cleared before the early return below, so a drag also ends when its last position equals the
    // current one.
    if (t >= 1.0f) motion_.active = false;
    // A mouse reports motion only when it moves: a move of nothing would read as a touch that
    // moved in no direction (and so not upwards).
    if (p == pointer_) return;
    pointer_ = p;
    queue_.At(now, {InputEvent::Kind::PointerMove, 0, pointer_});
}

void ScriptPlayer::Poll(double now, std::vector<InputEvent>& out) {
    // Runs every step due by now, so a long frame catches up in order. next_ moves on before the
    // step is tried, which means a failed step is not repeated.
    while (next_ < steps_.size() && steps_[next_].at <= now) {
        const Step& s = steps_[next_++];
        if (s.kind == "press" || s.kind == "move" || s.kind == "release") {
            if (motion_.active) {  // a new pointer step finishes the drag before it
                // Ending the drag now makes t equal 1, so the pointer reaches its target before
                // the new step starts from there.
                motion_.end = now;
                Drag(now);
            }
            Vector2 p;
            if (!PointOf(s, p)) continue;
            if (s.kind == "move") {
                // The drag is timed from this frame, not from the step's own time, so a late frame
                // does not shorten it. The Drag call that follows completes a move with no
                // duration at once.
                motion_ = {true, pointer_, p, now, now + s.over};
                Drag(now);
            } else {
                pointer_ = p;
                queue_.At(now, {s.kind == "press" ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp, 0, p});
            }
            continue;
        }
        if (s.kind == "text") {
            queue_.TypeText(now, s.text);
            continue;
        }
        if (s.kind == "screenshot") {
            Photograph(s);
            continue;
        }
        if (s.kind == "inspect") {
            if (Inspector::WriteFile(World::Current(), s.text)) Debug::Log("script: snapshot " + s.text);
            else ++failed_;  // the reason is logged
            continue;
        }
        if (s.kind == "quit") {
            Debug::Log("script: quit");
            Application::Quit();
            continue;
        }
        if (s.kind == "key") {
            queue_.PressKey(now, s.key);
            continue;
        }
        // The kinds left here are click and type; both need a widget to press.
        GameObject* go = ResolveTarget(s.target);
        RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
        if (!rt) {
            Debug::LogError("script: at " + std::to_string(s.at) + " s no widget '" + s.target + "'");
            ++failed_;
            continue;
        }
        const Vector2 c = rt->ScreenRect().center();
        Debug::Log("script: " + s.kind + " " + s.target + (s.kind == "type" ? " \"" + s.text + "\"" : ""));
        queue_.Click(now, c);
        pointer_ = c;
        if (s.kind == "type") {
            // The offsets place the text and Return behind the click's release at 1e-6. With
            // nothing else queued, the press comes out in the first frame, the release, the text
            // and Return down in the second, and Return up in the third.
            queue_.TypeText(now + 2e-6, s.text);
            queue_.PressKey(now + 3e-6, Key::Return);
        }
    }
    // Also moves the drag on in frames where no step is due. Where the pointer is already at the
    // drag's position, it adds no event.
    Drag(now);
    // The queue holds events at `now` or just after: they come out one press per frame.
    std::vector<InputEvent> due;
    // The extra second covers the small offsets, at most 4e-6 here, so only the queue's rule of
    // one press or release per frame holds events back.
    queue_.Poll(now + 1.0, due);
    for (const InputEvent& e : due) Deliver(e, out);
}

// With a window attached the event goes into its queue and nothing is added to `out`, since it
// returns through the window's own source; adding it here too would play it twice. Without one,
// mouse_ turns pointer events into finger touches, as MouseFinger does for a real mouse, and keys
// and text pass unchanged.
void ScriptPlayer::Deliver(const InputEvent& e, std::vector<InputEvent>& out) {
    if (ScriptWindow* window = InputSystem::Get().scriptWindow) {
        window->Inject(e);
        return;
    }
    switch (e.kind) {
        case InputEvent::Kind::PointerDown: mouse_.Press(e.position, out); break;
        case InputEvent::Kind::PointerMove: mouse_.Move(e.position, out); break;
        case InputEvent::Kind::PointerUp: mouse_.Release(e.position, out); break;
        default: out.push_back(e); break;
    }
}

void ScriptPlayer::Photograph(const Step& s) {
    ScriptWindow* window = InputSystem::Get().scriptWindow;
    if (!window) {
        Debug::LogError("script: at " + std::to_string(s.at) + " s no window to photograph " + s.text);
        ++failed_;
        return;
    }
    // The picture is finished later, perhaps after this player is gone. The callback therefore
    // holds a weak pointer and its own copy of the file name, and counts a failure only if the
    // player still exists. This needs the player to be owned by a shared_ptr, as FromJson makes
    // it.
    std::weak_ptr<ScriptPlayer> self = weak_from_this();
    const std::string file = s.text;
    window->Photograph(file, [self, file](bool ok, const std::string& error) {
        auto me = self.lock();
        if (ok) {
            Debug::Log("script: screenshot " + file);
        } else {
            Debug::LogError("script: screenshot " + file + ": " + error);
            if (me) ++me->failed_;
        }
    });
}

}  // namespace vx::engine
