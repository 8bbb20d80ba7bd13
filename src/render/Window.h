#pragma once
// Window: the game's one SDL2 window with an OpenGL 3.3 core context. Resizable and
// high-DPI aware; the game's view keeps its 16:9 aspect inside it (bars on the sides or
// above and below), and the interface is laid out on a fixed logical screen of 1280 x 720
// that is scaled to the view, so layouts look the same at any window size or pixel density.

#include <string>

struct SDL_Window;

namespace vx::render {

struct WindowOptions {
    int width = 1280, height = 720;  // window size in screen points
    bool vsync = true;
    bool fullscreen = false;
    bool hidden = false;  // off-screen tools (the frame bench) may keep it unmapped
    std::string title = "Vexbrum";
};

// The part of the drawable the game's view fills, in drawable pixels (origin bottom-left).
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};

class Window {
public:
    static constexpr int kLogicalWidth = 1280;
    static constexpr int kLogicalHeight = 720;

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and its context. On failure returns false with a one-line reason
    // (no display, no OpenGL 3.3, the window could not be made) and leaves nothing open.
    bool Open(const WindowOptions& options, std::string* error);
    void Close();
    bool isOpen() const { return window_ != nullptr; }

    void ToggleFullscreen();
    void Swap();
    // Drawable size in pixels and the view inside it; refreshed by Refresh() each frame.
    void Refresh();
    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }
    const Viewport& viewport() const { return viewport_; }
    // Logical screen units per drawable pixel inverse: drawable pixels per logical unit.
    float uiScale() const { return viewport_.height / static_cast<float>(kLogicalHeight); }
    // A window position in screen points (origin top-left) as a logical screen point
    // (origin bottom-left, 0..1280 x 0..720).
    void PointToLogical(float px, float py, float& lx, float& ly) const;
    // The inverse: where a logical screen point lies in the window, in screen points.
    void LogicalToPoint(float lx, float ly, float& px, float& py) const;
    SDL_Window* sdl() const { return window_; }
    const std::string& glVersion() const { return glVersion_; }

    // The largest 16:9 rectangle centred in a drawable of w x h pixels.
    static Viewport FitAspect(int w, int h);

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int drawableW_ = 0, drawableH_ = 0;
    Viewport viewport_;
    std::string glVersion_;
    bool sdlStarted_ = false;
};

}  // namespace vx::render
