/*
 * Turns a frame's input events into clicks, focus changes and typing on widgets. Process handles
 * the events in order: a press remembers the widget under the pointer, and the release clicks it
 * if it is still the one there. Hit tests go from a point to the top-most graphic and from there
 * to its Selectable. The focused field and the pressed widgets are shared state that lasts between
 * frames.
 */
#include "engine/ui/EventSystem.h"

#include <map>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/ui/BackKeyButton.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace vx::engine::EventSystem {

namespace {
Ref<InputField> gFocused;
std::map<int, Ref<Selectable>> gPressed;  // pointer key (mouse -1, finger id) -> pressed widget

// The walk does not stop at the first canvas, so the outermost enabled one wins and a nested
// canvas's sortingOrder has no effect.
Canvas* RootCanvasOf(const GameObject& go) {
    Canvas* found = nullptr;
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) found = c;
    return found;
}

void Press(int key, Vector2 p) {
    Selectable* s = SelectableAt(p);
    // Pressing elsewhere, even on empty space where s is null, ends typing; pressing the focused
    // field itself keeps it.
    if (gFocused && s != static_cast<Selectable*>(gFocused.Get())) gFocused->DeactivateInputField();
    gPressed[key] = Ref<Selectable>(s);
}

void Release(int key, Vector2 p) {
    auto it = gPressed.find(key);
    if (it == gPressed.end()) return;
    Selectable* pressed = it->second.Get();
    // Erased before the click, so the iterator is not used after the handler has run.
    gPressed.erase(it);
    // Dragging off the widget cancels the click, while dragging back before release still clicks.
    if (pressed && SelectableAt(p) == pressed) pressed->OnPointerClick();
}
}  // namespace

// The back key: the active, interactable BackKeyButton on the top-most canvas is clicked.
static void PressBack() {
    Button* best = nullptr;
    int bestOrder = 0;
    for (BackKeyButton* b : World::Current().FindObjectsOfType<BackKeyButton>()) {
        Button* button = b->GetComponent<Button>();
        Canvas* canvas = RootCanvasOf(b->gameObject());
        if (!button || !button->IsInteractable() || !canvas) continue;
        // The !best test lets a canvas with a negative order win over the initial 0. On equal
        // orders the later button wins: 0, 5, 5 picks the third.
        if (!best || canvas->sortingOrder >= bestOrder) {
            best = button;
            bestOrder = canvas->sortingOrder;
        }
    }
    if (best) best->OnPointerClick();
}

Graphic* Raycast(Vector2 point) {
    Graphic* best = nullptr;
    int bestOrder = 0;
    for (Graphic* g : World::Current().FindObjectsOfType<Graphic>()) {
        if (!g->raycastTarget) continue;
        Canvas* canvas = RootCanvasOf(g->gameObject());
        if (!canvas || canvas->renderMode == Canvas::RenderMode::WorldSpace) continue;
        const RectTransform* rt = g->rectTransform();
        if (!rt || !rt->ScreenRect().Contains(point)) continue;
        // FindObjectsOfType walks depth first, so a later hit at the same order is on top.
        if (!best || canvas->sortingOrder >= bestOrder) {
            best = g;
            bestOrder = canvas->sortingOrder;
        }
    }
    return best;
}

Selectable* SelectableAt(Vector2 point) {
    Graphic* g = Raycast(point);
    if (!g) return nullptr;
    // Only the top-most graphic is asked, so a plain panel covers a button beneath it. A disabled
    // Selectable gives null; the search does not go on to one further up.
    Selectable* s = g->gameObject().GetComponentInParent<Selectable>();
    return (s && s->IsActiveAndEnabled()) ? s : nullptr;
}

bool IsPointerOverGameObject(int pointerId) {
    InputSystem& in = InputSystem::Get();
    // A negative id means the mouse, others a finger. Any raycast graphic counts, not just
    // Selectables, and an unknown finger gives false.
    if (pointerId < 0) return Raycast(in.mousePosition) != nullptr;
    for (const Touch& t : in.touches)
        if (t.fingerId == pointerId) return Raycast(t.position) != nullptr;
    return false;
}

InputField* focused() { return gFocused.Get(); }
void SetFocused(InputField* f) { gFocused.Reset(f); }

void Process(InputSystem& input) {
    for (const InputEvent& e : input.frameEvents) {
        switch (e.kind) {
            case InputEvent::Kind::PointerDown:
                // The mouse is stored under -1 so that it cannot clash with finger 0; other
                // pointer ids are ignored.
                if (e.id == 0) Press(-1, e.position);
                break;
            case InputEvent::Kind::PointerUp:
                if (e.id == 0) Release(-1, e.position);
                break;
            case InputEvent::Kind::TouchDown: Press(e.id, e.position); break;
            case InputEvent::Kind::TouchUp: Release(e.id, e.position); break;
            case InputEvent::Kind::Text:
                if (gFocused) gFocused->TypeText(e.text);
                break;
            case InputEvent::Kind::KeyDown:
                // While a field has focus, Escape does nothing here; PressBack needs the focus to
                // be empty.
                if (gFocused && e.key == Key::Return) gFocused->DeactivateInputField();
                else if (gFocused && e.key == Key::Backspace) gFocused->Backspace();
                else if (!gFocused && e.key == Key::Escape) PressBack();
                break;
            default: break;
        }
    }
}

}  // namespace vx::engine::EventSystem
