#pragma once
// ENet's global start-up, shared by every client and server in the process (a test runs many).
// Acquire before creating a host, Release after destroying it; thread-safe.

namespace vx::room {

class EnetLibrary {
public:
    static bool Acquire();
    static void Release();
};

}  // namespace vx::room
