#pragma once
// The room clock's probe: a bare 24-byte UDP datagram on the room server's port, beside the
// ENet traffic. The server answers it from inside its read loop (ENet's intercept hook), and
// both ends take the kernel's arrival time of the datagram instead of the time they got round
// to reading it. So neither a server that reads its socket in slices under load nor a client
// that reads once a frame skews the estimate: the round trip left is the network's own.
//
// Layout (little endian): magic[7], kind ('q' request, 'r' reply), client send time in ms
// (double, the client's clock), server arrival time in us (uint64, 0 in a request). The magic
// starts 0xFF 0xFF: in ENet's header that sets the "compressed" flag, and our hosts have no
// compressor, so ENet itself would drop such a datagram; no ENet datagram is taken for a probe.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vx::room {

struct ClockProbe {
    static constexpr size_t kSize = 24;

    bool reply = false;
    double clientSendMs = 0;
    uint64_t serverArrivalUs = 0;

    void Encode(uint8_t (&out)[kSize]) const;
    // False for anything but a well-formed probe of exactly kSize bytes.
    static bool Decode(const uint8_t* data, size_t size, ClockProbe& out);
};

// Makes the kernel stamp the arrival time of every datagram on `socket`.
void EnableArrivalStamps(int socket);
// The arrival time of the datagram `socket` returned last, on the steady clock; `fallback`
// when the kernel has none or it is implausible (more than a second old, or in the future).
std::chrono::steady_clock::time_point LastArrival(int socket, std::chrono::steady_clock::time_point fallback);

}  // namespace vx::room
