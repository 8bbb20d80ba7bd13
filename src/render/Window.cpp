/*
 * Opens an SDL window with an OpenGL 3.3 core context and converts between its three coordinate
 * systems: window points, drawable pixels and logical units. Refresh reads the drawable size and
 * derives the viewport from it; both point conversions use these stored values, so they are only
 * as current as the last Refresh. Open undoes a partial start through Close, which the destructor
 * also calls.
 */
#include "render/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "render/Gl.h"

namespace vx::render {

Window::~Window() { Close(); }

Viewport Window::FitAspect(int w, int h) {
    Viewport v;
    // A drawable without area yields an all-zero viewport, which the conversions below check for.
    if (w <= 0 || h <= 0) return v;
    // The tighter side decides: 1920 x 1200 gives min(1.5, 1.67) = 1.5, so the view is 1920 x 1080
    // with y = 60.
    const double scale = std::min(w / static_cast<double>(kLogicalWidth), h / static_cast<double>(kLogicalHeight));
    v.width = std::max(1, static_cast<int>(kLogicalWidth * scale + 0.5));
    v.height = std::max(1, static_cast<int>(kLogicalHeight * scale + 0.5));
    v.x = (w - v.width) / 2;
    v.y = (h - v.height) / 2;
    return v;
}

bool Window::Open(const WindowOptions& o, std::string* error) {
    // The reason is turned into a string before Close() runs, so SDL's error text is captured
    // before the shutdown.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Close();
        return false;
    };
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) return fail("no display (DISPLAY is not set)");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the game handles SIGINT/SIGTERM itself
    // Keeps SDL from reporting a mouse press a second time as a touch.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");   // real touches stay touches
    // Only a real display: without this SDL would fall back to an off-screen driver.
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("cannot open the display ") + (display ? display : "") + ": " + SDL_GetError());
    // Set only after a successful start, so Close() gives back just what was taken.
    sdlStarted_ = true;
    // SDL applies these attributes when it creates the window and context, so they must come
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!window_) return fail(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, 320, 180);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // The context's real version is checked as well: 3.2 is refused, 3.3 and 4.x pass.
    if (major < 3 || (major == 3 && minor < 3))
        return fail("the display offers OpenGL " + std::to_string(major) + "." + std::to_string(minor) + ", not 3.3");
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    glVersion_ = std::string(version ? version : "?") + " on " + (renderer ? renderer : "?");
    // Adaptive sync (-1) is not supported everywhere; ordinary vsync is the fallback.
    if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    // Gives the size and viewport valid values before the first frame.
    Refresh();
    return true;
}

void Window::Close() {
    // Released in reverse order of creation. Each handle is cleared, so calling this again does
    // nothing.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdlStarted_ = false;
}

void Window::ToggleFullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // Desktop fullscreen keeps the monitor's mode. The new size arrives with the next Refresh().
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::Swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::Refresh() {
    if (!window_) return;
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
    viewport_ = FitAspect(drawableW_, drawableH_);
}

void Window::PointToLogical(float px, float py, float& lx, float& ly) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // On a high-DPI display one point covers several pixels; a window of 960 points with a
    // drawable of 1920 gives 2.
    const float sx = ww > 0 ? drawableW_ / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? drawableH_ / static_cast<float>(wh) : 1.0f;
    // Drawable pixels, origin bottom-left, then into the view's logical units.
    const float dx = px * sx, dy = drawableH_ - py * sy;
    const float scale = viewport_.height > 0 ? kLogicalHeight / static_cast<float>(viewport_.height) : 1.0f;
    // With a 960 x 600 window, a 1920 x 1200 drawable and the view at y = 60, point (480, 300)
    // becomes pixel (960, 600) and logical (640, 360). Points on the bars are not clamped and land
    // outside the logical screen.
    lx = (dx - viewport_.x) * scale;
    ly = (dy - viewport_.y) * scale;
}

void Window::LogicalToPoint(float lx, float ly, float& px, float& py) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const float sx = ww > 0 ? drawableW_ / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? drawableH_ / static_cast<float>(wh) : 1.0f;
    const float scale = viewport_.height > 0 ? viewport_.height / static_cast<float>(kLogicalHeight) : 1.0f;
    const float dx = viewport_.x + lx * scale, dy = viewport_.y + ly * scale;
    px = dx / sx;
    // In the same window, logical (0, 0) is pixel row 60 from the bottom, so py = (1200 - 60) / 2
    // = 570.
    py = (drawableH_ - dy) / sy;
}

}  // namespace vx::render
