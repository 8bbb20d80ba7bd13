#include "roomservice/ClockProbe.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <time.h>

#include <cstring>

#include "roomservice/DatagramBatch.h"

namespace vx::room {

namespace {

constexpr uint8_t kMagic[7] = {0xFF, 0xFF, 'v', 'x', 'c', 'l', 'k'};

void PutU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t GetU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

void ClockProbe::Encode(uint8_t (&out)[kSize]) const {
    std::memcpy(out, kMagic, sizeof kMagic);
    out[7] = reply ? 'r' : 'q';
    uint64_t bits = 0;
    std::memcpy(&bits, &clientSendMs, sizeof bits);
    PutU64(out + 8, bits);
    PutU64(out + 16, serverArrivalUs);
}

bool ClockProbe::Decode(const uint8_t* data, size_t size, ClockProbe& out) {
    if (data == nullptr || size != kSize || std::memcmp(data, kMagic, sizeof kMagic) != 0) return false;
    if (data[7] != 'q' && data[7] != 'r') return false;
    out.reply = data[7] == 'r';
    uint64_t bits = GetU64(data + 8);
    std::memcpy(&out.clientSendMs, &bits, sizeof bits);
    out.serverArrivalUs = GetU64(data + 16);
    return true;
}

void EnableArrivalStamps(int socket) {
    // The first SIOCGSTAMPNS turns stamping on for the socket (it has nothing to return yet).
    timespec ts{};
    ioctl(socket, SIOCGSTAMPNS, &ts);
}

std::chrono::steady_clock::time_point LastArrival(int socket, std::chrono::steady_clock::time_point fallback) {
    timespec stamp{};
    // A batch reads many datagrams per call: the socket's last stamp is then the batch's last
    // datagram, and the one ENet is looking at carries its own.
    const DatagramBatch* batch = DatagramBatch::Active();
    const bool fromBatch = batch != nullptr && batch->Socket() == socket && batch->LastArrivalStamp(stamp);
    if (!fromBatch && ioctl(socket, SIOCGSTAMPNS, &stamp) != 0) return fallback;
    // The stamp is on the wall clock: carry its age over to the steady clock.
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    const auto steadyNow = std::chrono::steady_clock::now();
    const int64_t ageNs = (static_cast<int64_t>(wall.tv_sec) - stamp.tv_sec) * 1000000000LL + (wall.tv_nsec - stamp.tv_nsec);
    if (ageNs < 0 || ageNs > 1000000000LL) return fallback;
    return steadyNow - std::chrono::nanoseconds(ageNs);
}

}  // namespace vx::room
