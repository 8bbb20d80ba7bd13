// vexbrum-room: the room server. Logs to stderr; stops cleanly on SIGINT/SIGTERM.
#include <csignal>
#include <cstdio>

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "server/room/RoomServer.h"

namespace {
// The handler does nothing but set this flag, because logging or stopping the server from inside a
// signal handler could deadlock or corrupt state. volatile sig_atomic_t is the type the standard
// lets a handler write, and main's loop polls it.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    // The options below write straight into this object, so an option left out keeps the default
    // of RoomServerConfig, and capture_default_str shows that same default in the help.
    vx::room::RoomServerConfig config;
    CLI::App app{"vexbrum-room: the Vexbrum room server (UDP, ENet)"};
    // Parsed as an int and narrowed only after the range check has passed, so 65536 is refused
    // instead of wrapping to 0.
    int port = config.port;
    app.add_option("--port", port, "UDP port to listen on (0: the OS picks one)")->capture_default_str()->check(CLI::Range(0, 65535));
    app.add_option("--bind", config.bindAddress, "address to bind")->capture_default_str();
    app.add_option("--stats-interval", config.statsIntervalSeconds, "seconds between stats lines (0: none)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 86400.0));
    app.add_option("--max-peers", config.maxPeers, "connected peers at most (up to 4095)")->capture_default_str()->check(CLI::Range(1, 4095));
    app.add_option("--max-peers-per-address", config.maxPeersPerAddress, "connected peers from one IP address at most")
        ->capture_default_str()
        ->check(CLI::Range(1, 4095));
    app.add_option("--idle-in-room", config.idleInRoomSeconds, "seconds a peer in a room may send nothing (0: no limit)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 86400.0));
    app.add_option("--idle-in-lobby", config.idleInLobbySeconds, "seconds a peer outside a room may send nothing (0: no limit)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 86400.0));
    app.add_option("--property-bytes-per-player", config.maxPropertyBytesPerPlayer, "encoded bytes of one player's properties")
        ->capture_default_str()
        ->check(CLI::Range(64, 64 * 1024));
    app.add_option("--property-bytes-per-room", config.maxPropertyBytesPerRoom, "encoded bytes of all players' properties in a room")
        ->capture_default_str()
        ->check(CLI::Range(64, 120 * 1024));
    app.add_option("--cache-bytes-per-room", config.maxCacheBytesPerRoom, "bytes of a room's cache")
        ->capture_default_str()
        ->check(CLI::Range(1024, 256 * 1024 * 1024));
    app.add_option("--cache-entries-per-room", config.maxCacheEntriesPerRoom, "entries of a room's cache")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    app.add_option("--cache-bytes-per-player", config.maxCacheBytesPerPlayer, "bytes one player may hold in a room's cache")
        ->capture_default_str()
        ->check(CLI::Range(1024, 256 * 1024 * 1024));
    app.add_option("--cache-entries-per-player", config.maxCacheEntriesPerPlayer, "entries one player may hold in a room's cache")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    app.add_option("--replay-window", config.replayWindowBytes, "bytes of a joiner's snapshot sent ahead of its acknowledgements")
        ->capture_default_str()
        ->check(CLI::Range(4096, 64 * 1024 * 1024));
    app.add_option("--quick-resends", config.resend.quickResends, "resends before the interval starts doubling")->capture_default_str();
    app.add_option("--sent-count-allowance", config.resend.sentCountAllowance, "sends of a reliable message before the peer is dropped")
        ->capture_default_str()
        ->check(CLI::Range(1, 20));
    std::string level = "info";
    app.add_option("--log-level", level, "log detail")
        ->capture_default_str()
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));
    // CallForHelp derives from ParseError, so it has to be caught first; in the other order --help
    // would be reported as a bad argument with exit code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "vexbrum-room: %s\n", e.what());
        return 2;
    }
    config.port = static_cast<uint16_t>(port);
    auto logger = spdlog::stderr_color_mt("vexbrum-room");
    spdlog::set_default_logger(logger);
    // set_level reaches the loggers registered so far, so it comes after the logger is created.
    // from_str turns an unknown name into "off", which would silence the server; the IsMember
    // check on --log-level keeps such names out.
    spdlog::set_level(spdlog::level::from_str(level));

    // Installed before Start, so a signal that arrives during startup is remembered: the loop
    // below then does not run even once and control goes on to Stop.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    vx::room::RoomServer server(config);
    // Failing to listen exits with 1, while bad arguments exit with 2, so a calling script can
    // tell them apart.
    if (!server.Start()) {
        std::fprintf(stderr, "vexbrum-room: cannot listen on UDP port %d\n", port);
        return 1;
    }
    while (!g_stop) server.Service(5);
    spdlog::info("signal received, stopping");
    // The loop reads the flag between Service calls, so the call in progress has returned and Stop
    // runs on the main thread, outside the handler.
    server.Stop();
    return 0;
}
