#pragma once
// AppLoop: runs the world frame after frame until the application quits: on a simulated
// clock of fixed frames (headless, as fast as the CPU allows), or paced to the wall clock
// (--realtime, the window). On the way out: OnApplicationQuit on every component, one more
// end of frame so that queued saves run, the preference store flushed, the --inspect
// snapshot written.

#include <functional>
#include <string>

namespace vx::engine {

class World;

struct LoopOptions {
    double frameSeconds = 1.0 / 60.0;
    bool realtime = false;
    double quitAfter = -1;        // seconds of game time; < 0: no limit
    std::string inspectFile;      // empty: no snapshot
};

class AppLoop {
public:
    AppLoop(World& world, LoopOptions options) : world_(world), options_(std::move(options)) {}
    // Returns when the application quits; the caller turns its result into an exit code.
    void Run();
    // Called after every frame (progress lines, the window).
    std::function<void()> afterFrame;
    // Set from a signal handler: the loop quits cleanly at the end of the frame.
    static void RequestStop();
    // False when the --inspect snapshot was asked for and could not be written (logged).
    bool snapshotWritten() const { return snapshotWritten_; }

private:
    void Shutdown();
    World& world_;
    LoopOptions options_;
    bool snapshotWritten_ = true;
};

}  // namespace vx::engine
