/*
 * Ties the window, 3D renderer, interface painter, input and sound together and draws one frame
 * per Render call. Open builds them in order of dependence, since both renderers need the window's
 * GL context, and the destructor takes them down in reverse. Attach joins a world and Detach
 * leaves it; without one Render does nothing. Screenshots are queued by other methods and written
 * in Render, between drawing and presenting.
 */
#include "render/WindowSystem.h"

#include <chrono>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/audio/AudioManager.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptPlayer.h"
#include "render/Gl.h"
#include "render/LeakCheckPause.h"
#include "render/Screenshot.h"
#include "render/audio/SdlAudioOutput.h"

namespace vx::render {

using namespace vx::engine;

std::unique_ptr<WindowSystem> WindowSystem::Open(const WindowOptions& options, std::string* error) {
    const LeakCheckPause pause;
    // The constructor is private, so std::make_unique cannot be used.
    std::unique_ptr<WindowSystem> ws(new WindowSystem());
    if (!ws->window_.Open(options, error)) return nullptr;
    std::string why;
    if (!ws->scene_.Create(&why)) {
        if (error) *error = "the display cannot run the 3D view: " + why;
        return nullptr;
    }
    if (!ws->ui_.Create(UiPainter::DefaultFontFile(), &why)) {
        // created_ is still false here, so the destructor will not release the scene; it has to
        // happen now.
        ws->scene_.Destroy();
        if (error) *error = why;
        return nullptr;
    }
    ws->ui_.SetSceneRenderer(&ws->scene_);
    ws->created_ = true;
    ws->input_ = std::make_shared<SdlInput>(ws->window_);
    // Sound plays through the window's device; without one the game is silent, as headless.
    if (auto audio = SdlAudioOutput::Open(&why)) {
        AudioManager::Get().SetOutput(std::move(audio));
        ws->audio_ = true;
    } else {
        Debug::LogWarning("window: " + why + "; the game stays silent");
    }
    Debug::Log("window: OpenGL " + ws->window_.glVersion());
    return ws;
}

WindowSystem::~WindowSystem() {
    const LeakCheckPause pause;
    // Detaching first answers waiting script photographs and unhooks the world while everything
    // still exists.
    Detach();
    if (audio_) AudioManager::Get().SetOutput(nullptr);
    if (created_) {
        // Both renderers own GL objects, so they go before the window closes its context.
        ui_.Destroy();
        scene_.Destroy();
    }
    window_.Close();
}

void WindowSystem::Attach(World& world) {
    world_ = &world;
    world.AddSystem(this);
    Screen::SetResolution(Window::kLogicalWidth, Window::kLogicalHeight);
    // The input setup runs with `world` current, then the previously current world is restored. If
    // there was none, `world` stays current.
    World* previous = World::TryCurrent();
    world.MakeCurrent();
    InputSystem::Get().AddSource(input_);
    InputSystem::Get().scriptWindow = this;
    if (previous && previous != &world) previous->MakeCurrent();
}

void WindowSystem::Detach() {
    FailScriptShots("the game ended before the frame was drawn");
    if (world_) {
        World* previous = World::TryCurrent();
        world_->MakeCurrent();
        // Cleared only while it still points here, so another window that took over keeps its
        // place.
        if (InputSystem::Get().scriptWindow == this) InputSystem::Get().scriptWindow = nullptr;
        if (previous && previous != world_) previous->MakeCurrent();
        world_->RemoveSystem(this);
    }
    world_ = nullptr;
}

void WindowSystem::Inject(const InputEvent& e) { input_->Inject(e); }

void WindowSystem::Photograph(const std::string& file, std::function<void(bool, const std::string&)> done) {
    scriptShots_.push_back({file, std::move(done)});
}

void WindowSystem::FailScriptShots(const std::string& why) {
    std::vector<ScriptShot> shots;
    // Swapping empties the queue first, so a callback that asks for another photograph cannot
    // disturb this loop.
    shots.swap(scriptShots_);
    for (ScriptShot& s : shots)
        if (s.done) s.done(false, why);
}

void WindowSystem::RequestScreenshot(std::string file, double atSeconds, std::string whenActive) {
    shotFile_ = std::move(file);
    shotAt_ = atSeconds;
    shotWhen_ = std::move(whenActive);
    // Resetting both flags lets a new request replace an earlier one, finished or not.
    shotDone_ = shotWritten_ = false;
}

void WindowSystem::Render() {
    if (!world_) return;
    const LeakCheckPause pause;  // the driver's own blocks (see LeakCheckPause)
    const auto start = std::chrono::steady_clock::now();
    // The first frame has no predecessor and counts as 1/60 s.
    const double dt = lastTime_ < 0 ? 1.0 / 60.0 : world_->unscaledTime - lastTime_;
    lastTime_ = world_->unscaledTime;
    window_.Refresh();
    // glClear obeys the scissor test, so one left on would leave parts of the old frame. Clearing
    // the whole drawable also paints the bars black.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, window_.drawableWidth(), window_.drawableHeight());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const ViewInfo view = scene_.Draw(*world_, window_.viewport());
    ui_.Draw(*world_, window_, view, dt);
    if (!shotFile_.empty() && !shotDone_ && world_->time >= shotAt_ &&
        (shotWhen_.empty() || ScriptPlayer::ResolveTarget(shotWhen_))) {
        // Set before writing, so a failed file is reported once and not retried every frame.
        shotDone_ = true;
        const Viewport& vp = window_.viewport();
        std::string error;
        if (WritePng(shotFile_, ReadViewPixels(vp), vp.width, vp.height, &error)) {
            shotWritten_ = true;
            Debug::Log("screenshot: " + shotFile_ + " (" + std::to_string(vp.width) + "x" + std::to_string(vp.height) + ")");
        } else {
            Debug::LogError("screenshot " + shotFile_ + ": " + error);
        }
        // Quits even when writing failed, so a run waiting for its picture still ends.
        if (!shotWhen_.empty()) Application::Quit();
    }
    if (!scriptShots_.empty()) {
        std::vector<ScriptShot> shots;
        shots.swap(scriptShots_);
        const Viewport& vp = window_.viewport();
        // One read of the pixels serves every queued shot. It must precede Swap(), after which the
        // back buffer's contents are undefined.
        const auto pixels = ReadViewPixels(vp);
        for (ScriptShot& s : shots) {
            std::string error;
            const bool ok = WritePng(s.file, pixels, vp.width, vp.height, &error);
            if (s.done) s.done(ok, error);
        }
    }
    window_.Swap();
    // Includes writing any screenshots and whatever time Swap() spends waiting for the display.
    lastRenderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vx::render
