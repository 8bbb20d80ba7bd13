#pragma once
// RoomServiceHost: the room server this process plays on. Without --room it runs a room server
// inside the process, bound to loopback on a port the OS picks, on a thread of its own; with
// --room HOST:PORT it points the room layer at that server. Either way it decides the
// device's internet reachability for the lobby: a loopback server is always reachable, so the
// embedded default plays on a machine without any network; any other host is reachable when
// its name resolves and the system has a route to it (nothing is sent to find out).
//
// Lives in main() for the whole run; the embedded server stops when it goes.

#include <memory>
#include <string>

namespace vx::room {
class RoomServer;
}

namespace Vexbrum {

class RoomServiceHost {
public:
    RoomServiceHost();
    ~RoomServiceHost();
    RoomServiceHost(const RoomServiceHost&) = delete;
    RoomServiceHost& operator=(const RoomServiceHost&) = delete;

    // `room` is "" (embedded) or "HOST:PORT". False, with one line on stderr, when the address
    // is malformed. An embedded server that cannot start is logged; the game then runs and
    // the lobby reports the failed connection.
    bool Start(const std::string& room);

    // Splits "HOST:PORT" ("[::1]:5055" for IPv6). False when the port is not 1..65535 or the
    // host is empty.
    static bool ParseAddress(const std::string& room, std::string& host, uint16_t& port);
    static bool IsLoopback(const std::string& host);

private:
    std::unique_ptr<vx::room::RoomServer> server_;
};

}  // namespace Vexbrum
