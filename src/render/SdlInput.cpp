/*
 * Carries input both ways between SDL's event queue and the game. Poll drains the queue through
 * Translate, which turns window points into logical coordinates and appends game events to the
 * caller's list. Inject does the reverse and leaves its events on that same queue, so they take
 * effect only when Poll reaches them. Touch numbering lives on between polls, so a finger's down,
 * moves and up must pass through one object in order.
 */
#include "render/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/AppLoop.h"
#include "engine/Log.h"
#include "render/Window.h"

namespace vx::render {

using namespace vx::engine;

// Must agree with MapKey: a key missing from either table never comes back from Inject, because
// Translate drops whatever maps to None.
int SdlInput::SdlKeyOf(Key k) {
    switch (k) {
        case Key::Return: return SDLK_RETURN;
        case Key::Escape: return SDLK_ESCAPE;
        case Key::Backspace: return SDLK_BACKSPACE;
        case Key::Space: return SDLK_SPACE;
        case Key::LeftArrow: return SDLK_LEFT;
        case Key::RightArrow: return SDLK_RIGHT;
        case Key::UpArrow: return SDLK_UP;
        case Key::DownArrow: return SDLK_DOWN;
        case Key::W: return SDLK_w;
        case Key::A: return SDLK_a;
        case Key::S: return SDLK_s;
        case Key::D: return SDLK_d;
        default: return 0;
    }
}

void SdlInput::Inject(const InputEvent& e) {
    const Uint32 windowId = SDL_GetWindowID(window_.sdl());
    float px = 0, py = 0;
    window_.LogicalToPoint(e.position.x, e.position.y, px, py);
    // SDL mouse events hold whole points, so the position that returns through Translate can
    // differ slightly from the script's.
    const Sint32 x = static_cast<Sint32>(std::lround(px)), y = static_cast<Sint32>(std::lround(py));
    std::vector<SDL_Event> events;
    // Zeroing matters: it leaves the mouse id different from SDL_TOUCH_MOUSEID and the key repeat
    // flag at 0, so Translate accepts the event as a fresh mouse or key action.
    SDL_Event ev{};
    switch (e.kind) {
        case InputEvent::Kind::PointerDown:
        case InputEvent::Kind::PointerUp: {
            const bool down = e.kind == InputEvent::Kind::PointerDown;
            ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            ev.button.windowID = windowId;
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            ev.button.clicks = 1;
            ev.button.x = x;
            ev.button.y = y;
            // Remembered so that later injected moves carry the button mask of a drag.
            injectedHeld_ = down;
            events.push_back(ev);
            break;
        }
        case InputEvent::Kind::PointerMove:
            ev.type = SDL_MOUSEMOTION;
            ev.motion.windowID = windowId;
            ev.motion.state = injectedHeld_ ? SDL_BUTTON_LMASK : 0;
            ev.motion.x = x;
            ev.motion.y = y;
            events.push_back(ev);
            break;
        case InputEvent::Kind::KeyDown:
        case InputEvent::Kind::KeyUp:
            ev.type = e.kind == InputEvent::Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            ev.key.windowID = windowId;
            ev.key.state = e.kind == InputEvent::Kind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
            ev.key.keysym.sym = SdlKeyOf(e.key);
            ev.key.keysym.scancode = SDL_GetScancodeFromKey(ev.key.keysym.sym);
            events.push_back(ev);
            break;
        case InputEvent::Kind::Text: {
            // SDL carries text in pieces of fewer than 32 bytes, cut between characters.
            constexpr std::size_t kPiece = sizeof(ev.text.text) - 1;
            std::size_t at = 0;
            while (at < e.text.size()) {
                // A plain text of 40 bytes goes out as 31 and 9. If a two-byte character starts at
                // offset 30, offset 31 is a continuation byte, so the cut moves back to 30 and the
                // whole character opens the next piece.
                std::size_t n = std::min(kPiece, e.text.size() - at);
                while (at + n < e.text.size() && n > 0 && (static_cast<unsigned char>(e.text[at + n]) & 0xC0) == 0x80) --n;
                // Without this exit the loop would never advance. Pieces cut before this point are
                // still queued below.
                if (n == 0) break;  // not UTF-8 at all; the game takes UTF-8 only
                SDL_Event t{};
                t.type = SDL_TEXTINPUT;
                t.text.windowID = windowId;
                // At most 31 bytes land in the zeroed 32-byte array, so the text stays terminated
                // for Translate, which reads it as a C string.
                std::memcpy(t.text.text, e.text.data() + at, n);
                events.push_back(t);
                at += n;
            }
            break;
        }
        default:
            Debug::LogWarning("window: a script event of this kind has no window event; dropped");
            return;
    }
    // A failed push is logged and the remaining pieces are still tried. A result of 0 means an
    // event filter dropped the event, which is not treated as an error.
    for (SDL_Event& one : events)
        if (SDL_PushEvent(&one) < 0) Debug::LogError(std::string("window: a script event could not be queued: ") + SDL_GetError());
}

// Several SDL keys may share one game key, so keypad Enter injected again comes out as the main
// Return. Letters are matched by keycode, so they follow the keyboard layout and not the physical
// position.
Key SdlInput::MapKey(int k) {
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Key::Escape;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_SPACE: return Key::Space;
        case SDLK_LEFT: return Key::LeftArrow;
        case SDLK_RIGHT: return Key::RightArrow;
        case SDLK_UP: return Key::UpArrow;
        case SDLK_DOWN: return Key::DownArrow;
        case SDLK_w: return Key::W;
        case SDLK_a: return Key::A;
        case SDLK_s: return Key::S;
        case SDLK_d: return Key::D;
        default: return Key::None;
    }
}

// Appends to the list without clearing it, in the order SDL queued the events.
void SdlInput::Poll(double, std::vector<InputEvent>& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e, out);
}

void SdlInput::Translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    auto logical = [&](float px, float py) {
        Vector2 p;
        window_.PointToLogical(px, py, p.x, p.y);
        return p;
    };
    switch (e.type) {
        case SDL_QUIT:
            Debug::Log("window closed: quitting");
            // This only asks for the stop; Poll goes on translating the events queued behind it.
            AppLoop::RequestStop();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.keysym.sym == SDLK_F11) {
                // Ignoring repeats keeps a held key from flipping the mode back and forth. Both
                // press and release end here, so the game gets no F11 event.
                if (e.type == SDL_KEYDOWN && !e.key.repeat) window_.ToggleFullscreen();
                break;
            }
            const Key k = MapKey(e.key.keysym.sym);
            // Other keys are dropped here, but the characters they type still arrive separately as
            // SDL_TEXTINPUT.
            if (k == Key::None) break;
            // Held keys repeat only where repeating means something: deleting text.
            if (e.type == SDL_KEYDOWN && e.key.repeat && k != Key::Backspace) break;
            InputEvent ev{e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp};
            ev.key = k;
            out.push_back(ev);
            break;
        }
        case SDL_TEXTINPUT: {
            InputEvent ev{InputEvent::Kind::Text};
            ev.text = e.text.text;
            out.push_back(ev);
            break;
        }
        case SDL_MOUSEMOTION:
            // SDL also makes mouse events out of touches; letting them in would count one touch
            // twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mouse_.Move(logical(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), out);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the touch itself comes as a finger
            const Vector2 p = logical(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (e.type == SDL_MOUSEBUTTONDOWN) mouse_.Press(p, out);
                else mouse_.Release(p, out);
            } else {
                // Right becomes 1 and every other button, middle or side, becomes 2. These go
                // straight to the list without passing through mouse_.
                const int id = e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
                out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp, id, p});
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_.sdl(), &ww, &wh);
            // SDL gives finger positions as fractions of the window: 0.5 across a window 800
            // points wide is 400, the unit mouse events use, so the same conversion serves both.
            const Vector2 p = logical(e.tfinger.x * ww, e.tfinger.y * wh);
            const long long key = static_cast<long long>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                // SDL's ids are 64-bit, so the game gets small counted numbers instead: the first
                // touch is 1, the next 2, even if the same finger lands again. After 1000000 the
                // count restarts at 1.
                fingers_[key] = nextFinger_++;
                if (nextFinger_ > 1000000) nextFinger_ = 1;
                out.push_back({InputEvent::Kind::TouchDown, fingers_[key], p});
                break;
            }
            auto it = fingers_.find(key);
            // A move or lift whose start was not recorded is dropped, so the game gets no touch
            // that never began.
            if (it == fingers_.end()) break;
            if (e.type == SDL_FINGERMOTION) {
                out.push_back({InputEvent::Kind::TouchMove, it->second, p});
            } else {
                // The number is read through the iterator, so the event must be built before the
                // entry is erased.
                out.push_back({InputEvent::Kind::TouchUp, it->second, p});
                fingers_.erase(it);
            }
            break;
        }
        default: break;
    }
}

}  // namespace vx::render
