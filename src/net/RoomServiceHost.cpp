/*
 * Settles which room server the process plays on. Start either parses a given address or starts an
 * embedded server, then hands host and port to the room layer and installs a reachability probe
 * for the same pair. A malformed address returns before either is set, while an embedded server
 * that fails to start still goes through both steps.
 */
#include "net/RoomServiceHost.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <iostream>

#include "engine/Application.h"
#include "engine/Log.h"
#include "roomservice/Network.h"
#include "server/room/RoomServer.h"

namespace Vexbrum {

using vx::engine::NetworkReachability;

namespace {
// Whether the system has a route to `host`:`port`: a UDP socket "connected" to it (which
// sends nothing) succeeds only when the name resolves and a route exists.
bool HasRoute(const std::string& host, uint16_t port) {
    // Zeroed hints leave the address family open, so IPv4 and IPv6 results are both tried.
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        // A family the system does not support yields no socket; a later result may still work.
        if (fd < 0) continue;
        ok = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        close(fd);
    }
    freeaddrinfo(found);
    return ok;
}
}  // namespace

RoomServiceHost::RoomServiceHost() = default;

RoomServiceHost::~RoomServiceHost() {
    // server_ is empty when an outside server was named or the embedded one did not start.
    if (server_) server_->Stop();
}

bool RoomServiceHost::IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool RoomServiceHost::ParseAddress(const std::string& room, std::string& host, uint16_t& port) {
    // Splitting at the last colon keeps the colons of an IPv6 host in the host: "[::1]:5055" gives
    // "::1" and 5055. The host is written before the port is checked, so callers may use it only
    // when the result is true.
    const size_t colon = room.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= room.size()) return false;
    host = room.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string digits = room.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit, so the end check turns down
    // "5055x". The range is tested before narrowing, since 65536 cast to uint16_t would become 0.
    if (ec != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return !host.empty();
}

bool RoomServiceHost::Start(const std::string& room) {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    if (!room.empty()) {
        if (!ParseAddress(room, host, port)) {
            std::cerr << "vexbrum: --room takes HOST:PORT with a port from 1 to 65535, not '" << room << "'\n";
            return false;
        }
        vx::engine::Debug::Log("room server " + host + ":" + std::to_string(port));
    } else {
        vx::room::RoomServerConfig config;
        config.bindAddress = "127.0.0.1";
        config.port = 0;
        config.statsIntervalSeconds = 0;
        server_ = std::make_unique<vx::room::RoomServer>(config);
        if (server_->StartThread()) {
            // The configured port 0 leaves the choice to the system, so the real number has to be
            // asked for after the start.
            port = server_->GetPort();
            vx::engine::Debug::Log("embedded room server on 127.0.0.1:" + std::to_string(port));
        } else {
            vx::engine::Debug::LogError("the embedded room server did not start; matches cannot be joined");
            server_.reset();
            port = 1;  // nothing listens there: the lobby's attempt fails and says so
        }
    }
    vx::room::Network::SetServerAddress(host, port);
    // Host and port are captured by value because the probe can run after Start has returned.
    vx::engine::Application::SetReachabilityProbe([host, port] {
        if (IsLoopback(host) || HasRoute(host, port)) return NetworkReachability::ReachableViaLocalAreaNetwork;
        return NetworkReachability::NotReachable;
    });
    return true;
}

}  // namespace Vexbrum
