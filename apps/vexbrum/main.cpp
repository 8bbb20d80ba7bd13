// vexbrum: the game. A window when a display exists, otherwise headless: the
// same scenes on a simulated clock, printing where it is.
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>

#include "arena/MatchState.h"
#include "engine/AppLoop.h"
#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/Layers.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptPlayer.h"
#include "net/RoomServiceHost.h"
#include "render/WindowSystem.h"
#include "roomservice/Network.h"

using namespace vx::engine;

namespace {
std::string DefaultDataDir() {
    // An empty variable counts as unset, otherwise the result would be "/vexbrum" at the
    // filesystem root. With XDG_DATA_HOME=/data the folder is /data/vexbrum; without it,
    // HOME=/home/u gives /home/u/.local/share/vexbrum. With neither, the folder is relative to the
    // working directory.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/vexbrum";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/vexbrum";
    return "./vexbrum-data";
}

void OnSignal(int) { AppLoop::RequestStop(); }

// Set by the SIGUSR1 handler and read by the hook after each frame. It is never cleared, so the
// hook relies on Begun() to start the writer once, however many signals come.
std::atomic<bool> gWriteState{false};
void OnStateSignal(int) { gWriteState = true; }
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Vexbrum: car combat in an arena. Without a display (or with --headless) the game runs its "
                 "scenes on a simulated clock and prints its progress."};
    bool headless = false, realtime = false, autoplay = false, embeddedRoom = false;
    std::string dataDir = DefaultDataDir(), inspect, script, room, nickname, assets;
    // The check on --quit-after refuses negative numbers, so -1 can only mean that the option was
    // not given.
    double quitAfter = -1;
    app.add_flag("--headless", headless, "run without a window, on a simulated clock");
    // A validator returns an empty string to accept a value and a message to refuse it. An empty
    // folder would put the log at "/vexbrum.log".
    app.add_option("--data-dir", dataDir, "folder of the save file, preferences and log")
        ->capture_default_str()
        ->check([](const std::string& v) { return v.empty() ? std::string("the data dir cannot be empty") : ""; });
    app.add_option("--quit-after", quitAfter, "quit after this many seconds of game time")->check([](const std::string& v) {
        char* end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        // The whole text has to be a number: "10s" fails because strtod stops at the "s", and
        // "inf", "nan" and "1e999" fail isfinite. The empty string needs its own test, since there
        // strtod stops at the terminator and would look successful.
        const bool ok = !v.empty() && *end == '\0' && std::isfinite(x) && x >= 0;
        return ok ? std::string() : "a number of seconds, 0 or more, not " + v;
    });
    app.add_option("--inspect", inspect, "at exit, write a JSON snapshot of the live scenes to FILE");
    std::string stateFile;
    app.add_option("--state-file", stateFile,
                   "on SIGUSR1: stop the game clock, wait until the room is quiet and write the match's networked "
                   "state to FILE as JSON; stay in the room until told to quit");
    app.add_option("--script", script, "play a JSON list of timed input steps (click, type, key, press, move, release, quit)");
    app.add_flag("--realtime", realtime, "pace the headless game to the wall clock");
    app.add_option("--room", room, "room server HOST:PORT (default: offline when headless, else an embedded loopback server)");
    app.add_flag("--embedded-room", embeddedRoom, "headless: play on an embedded loopback room server instead of offline");
    app.add_option("--nickname", nickname, "nickname to enter in the lobby");
    app.add_flag("--autoplay", autoplay, "a built-in player presses play and drives the car");
    app.add_option("--assets", assets, "assets folder (default: the source tree's)");
    bool wantWindow = false;
    std::string screenshot;
    double screenshotAt = 1;
    std::string screenshotWhen;
    app.add_flag("--window", wantWindow, "open the window (exit 2 when it cannot open)");
    app.add_option("--screenshot", screenshot, "write the window's frame to FILE as PNG (see --screenshot-at)");
    app.add_option("--screenshot-at", screenshotAt, "game seconds at which --screenshot is taken")->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot-when", screenshotWhen, "take --screenshot once this object (Scene/path) is active, then quit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "vexbrum: " << e.what() << " (see --help)\n";
        return 2;
    }
    // Looks only for the colon: "localhost" is refused here, "localhost:5000" goes on to
    // roomService.Start.
    if (!room.empty() && room.find(':') == std::string::npos) {
        std::cerr << "vexbrum: --room takes HOST:PORT\n";
        return 2;
    }
    // Shared, because the input system is given the player as a source while main still reads its
    // failed steps after the loop.
    std::shared_ptr<ScriptPlayer> player;
    if (!script.empty()) {
        std::string text, error;
        // The script is read and parsed before a window opens or the data folder is touched, so a
        // bad one exits with 2 and leaves nothing behind.
        if (!Files::ReadText(script, text, &error)) {
            std::cerr << "vexbrum: cannot read --script " << script << (error.empty() ? ": no such file" : ": " + error) << "\n";
            return 2;
        }
        try {
            player = ScriptPlayer::FromJson(text);
        } catch (const std::exception& e) {
            std::cerr << "vexbrum: bad --script " << script << ": " << e.what() << "\n";
            return 2;
        }
    }
    // With --headless the window block below is skipped, so without this test a requested
    // screenshot would be dropped without a word.
    if (headless && (wantWindow || !screenshot.empty())) {
        std::cerr << "vexbrum: " << (wantWindow ? "--window" : "--screenshot") << " needs the window, not --headless\n";
        return 2;
    }
    // The window, or headless when it cannot open (unless it was asked for by name).
    std::unique_ptr<vx::render::WindowSystem> window;
    if (!headless) {
        std::string why;
        window = vx::render::WindowSystem::Open({}, &why);
        if (!window) {
            // Asking for a screenshot makes the window as necessary as --window does; otherwise a
            // failed open only falls back to headless.
            const bool required = wantWindow || !screenshot.empty();
            std::cerr << "vexbrum: " << why << (required ? "" : "; running headless") << "\n";
            if (required) return 2;
            // From here on headless holds the mode in effect, not just the flag, so the launch
            // settings and the offline choice follow the fallback too.
            headless = true;
        }
    }
    // A window always runs in real time; a headless game does so only with --realtime.
    realtime = realtime || window;

    auto& launch = Application::launch();
    launch.headless = headless;
    launch.realtime = realtime;
    launch.autoplay = autoplay;
    launch.room = room;
    launch.nickname = nickname;
    Application::SetHeadless(headless);
    // Has to come before Layers::LoadFromAssets, which reads from the assets.
    if (!assets.empty()) Resources::SetAssetsDir(assets);

    // A game that cannot keep the player's progress says so and does not start.
    if (std::string error; !Files::EnsureWritableDir(dataDir, &error)) {
        std::cerr << "vexbrum: cannot use the data dir: " << error << "\n";
        return 1;
    }
    Application::SetPersistentDataPath(dataDir);
    // Opened only once the folder is known to be writable, and before the first Debug::Log so that
    // the version line is in the file.
    LogSetup::OpenFile(dataDir + "/vexbrum.log");
    Debug::Log("vexbrum " + Application::version() + ", data dir " + dataDir);
    Files::RemoveStaleTemporaries(dataDir);
    Prefs::Load(dataDir);
    Layers::LoadFromAssets();

    // The room the lobby plays in: --room, an embedded server on loopback, or (headless by
    // default) the room layer's offline mode on the simulated clock.
    const bool offline = headless && room.empty() && !embeddedRoom;
    Vexbrum::RoomServiceHost roomService;
    // Headless with no room options is offline and Start is not called. A window without --room,
    // or --headless --embedded-room, calls Start with an empty room, which asks for the embedded
    // server.
    if (!offline && !roomService.Start(room)) return 2;

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Without --state-file SIGUSR1 keeps its default action, which ends the process.
    if (!stateFile.empty()) std::signal(SIGUSR1, OnStateSignal);

    World world;
    if (offline) {
        vx::room::Network::SetOfflineMode(true);
        Debug::Log("offline: the match is played in the room layer's offline mode");
    }
    InputSystem::Get();
    if (player) InputSystem::Get().AddSource(player);
    if (window) window->Attach(world);
    if (window && !screenshot.empty()) window->RequestScreenshot(screenshot, screenshotAt, screenshotWhen);
    // Added before the landing scene loads, so that scene is logged as well.
    world.AddSceneLoadedListener([](Scene& s, LoadSceneMode) { Debug::Log("scene loaded: " + s.name()); });
    if (!world.LoadSceneNow("Landing")) {
        std::cerr << "vexbrum: cannot start: the landing scene did not load\n";
        return 1;
    }
    LoopOptions opts;
    opts.realtime = realtime;
    opts.quitAfter = quitAfter;
    opts.inspectFile = inspect;
    AppLoop loop(world, opts);
    // Built even when the file name is empty, but then no hook is installed, Begun() stays false
    // and the exit check below passes.
    Vexbrum::MatchStateWriter stateWriter(stateFile);
    if (!stateFile.empty()) {
        loop.afterFrame = [&] {
            // The signal handler only raises the flag; the work starts here, between frames, where
            // the world is not in the middle of a step. The lambda holds references to locals of
            // main, which all outlive loop.Run.
            if (gWriteState && !stateWriter.Begun()) stateWriter.Begin(world);
            stateWriter.Tick(world);
        };
    }
    loop.Run();
    // The window was declared before the world and is destroyed after it, so it lets go of the
    // world while the world still exists.
    if (window) window->Detach();
    if (!loop.snapshotWritten()) return 1;
    // A run in which SIGUSR1 never came has not failed; only a state file that was begun and did
    // not succeed gives exit code 1.
    if (stateWriter.Begun() && !stateWriter.ok()) return 1;
    if (window && !screenshot.empty() && !window->screenshotWritten()) {
        std::cerr << "vexbrum: no screenshot written to " << screenshot << "\n";
        return 1;
    }
    // There may be no active scene at exit, hence the "?" in place of a name.
    const std::string where = world.GetActiveScene() ? world.GetActiveScene()->name() : "?";
    Debug::Log("quit at " + std::to_string(world.time) + " s of game time in scene " + where);
    // Failed script steps do not stop the game. They are counted and turn into exit code 1 at the
    // end, after the quit line has been logged.
    if (player && player->failedSteps() > 0) {
        std::cerr << "vexbrum: " << player->failedSteps() << " script step(s) failed\n";
        return 1;
    }
    return 0;
}
