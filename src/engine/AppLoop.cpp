/*
 * Steps the world frame by frame, flushing the preferences and calling the frame hook after each
 * step. A stop request and the game-time limit both end in Application::Quit, so a single check
 * leaves the loop and Shutdown follows once.
 */
#include "engine/AppLoop.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/Application.h"
#include "engine/Inspector.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/World.h"

namespace vx::engine {

namespace {
std::atomic<bool> gStop{false};
}

void AppLoop::RequestStop() { gStop = true; }

void AppLoop::Run() {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (true) {
        double dt = options_.frameSeconds;
        if (options_.realtime) {
            // Counted from the last wake-up, so a late frame is not caught up; dt then carries the
            // real time, say 0.020 s instead of 0.0167.
            const auto target = last + std::chrono::duration<double>(options_.frameSeconds);
            std::this_thread::sleep_until(target);
            const auto now = clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        world_.Step(dt);
        Prefs::Flush();
        if (afterFrame) afterFrame();
        if (gStop) {
            Debug::Log("stop requested: quitting");
            Application::Quit();
        }
        // Tested after the step: a limit of 0 still runs one frame.
        if (options_.quitAfter >= 0 && world_.time >= options_.quitAfter && !Application::IsQuitRequested()) {
            Debug::Log("quit after " + std::to_string(options_.quitAfter) + " s of game time");
            Application::Quit();
        }
        if (Application::IsQuitRequested()) break;
    }
    Shutdown();
}

void AppLoop::Shutdown() {
    // Goes first so that saves queued by these callbacks still meet the frame end and flush below.
    world_.NotifyApplicationQuit();
    // One more frame end: a save that was queued behind a running one is written now.
    world_.RunEndOfFrame();
    Prefs::Flush();
    if (!options_.inspectFile.empty()) snapshotWritten_ = Inspector::WriteFile(world_, options_.inspectFile);
}

}  // namespace vx::engine
