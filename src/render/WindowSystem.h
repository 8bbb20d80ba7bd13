#pragma once
// WindowSystem: the window taking part in the world's frame. Its input source runs first in
// the frame (the SDL events); in the render phase it draws the 3D view, the particles, the
// floating displays and the interface, writes a requested screenshot, and shows the frame.
// The game itself never sees SDL, OpenGL or ImGui: it reads and writes its plain models.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/input/Input.h"
#include "render/SceneRenderer.h"
#include "render/SdlInput.h"
#include "render/UiPainter.h"
#include "render/Window.h"

namespace vx::render {

class WindowSystem : public engine::WorldSystem, public engine::ScriptWindow {
public:
    // Opens the window, its renderers and its input source; nullptr and a one-line reason when
    // any of it fails (the caller falls back to headless).
    static std::unique_ptr<WindowSystem> Open(const WindowOptions& options, std::string* error);
    ~WindowSystem() override;

    // Joins `world`: its input source, its frames, the logical screen size, and the window
    // its scripts play through (InputSystem::scriptWindow).
    void Attach(engine::World& world);
    void Detach();
    void Render() override;

    // Writes the frame shown at the first frame at or after `atSeconds` of game time to `file`;
    // with `whenActive` (an object path, as the scripts name widgets), at the first such frame
    // on which that object is active, and then asks the game to quit.
    void RequestScreenshot(std::string file, double atSeconds, std::string whenActive = {});
    // true once the requested screenshot is written; a failure is logged and stays false.
    bool screenshotWritten() const { return shotWritten_; }
    bool screenshotPending() const { return !shotFile_.empty() && !shotDone_; }

    // engine::ScriptWindow: the script's events through SdlInput; its photographs written
    // in Render, after the frame is drawn.
    void Inject(const engine::InputEvent& e) override;
    void Photograph(const std::string& file, std::function<void(bool, const std::string&)> done) override;

    Window& window() { return window_; }
    SceneRenderer& scene() { return scene_; }
    UiPainter& ui() { return ui_; }
    const std::shared_ptr<SdlInput>& input() const { return input_; }
    // Wall-clock seconds the last Render() took (drawing and presenting).
    double lastRenderSeconds = 0;

private:
    WindowSystem() = default;
    Window window_;
    SceneRenderer scene_;
    UiPainter ui_;
    std::shared_ptr<SdlInput> input_;
    engine::World* world_ = nullptr;
    bool created_ = false;
    bool audio_ = false;  // this window gave the audio manager its device
    std::string shotFile_;
    double shotAt_ = 0;
    std::string shotWhen_;
    bool shotDone_ = false, shotWritten_ = false;
    double lastTime_ = -1;
    struct ScriptShot {
        std::string file;
        std::function<void(bool, const std::string&)> done;
    };
    std::vector<ScriptShot> scriptShots_;  // to be written at the end of this frame's drawing
    void FailScriptShots(const std::string& why);
};

}  // namespace vx::render
