/*
 * Turns the resend model into ENet's timeout values, counting in resend intervals first and
 * multiplying by the real intervals last, and raises a peer's round-trip variance to a floor.
 */
#include "roomservice/ResendSettings.h"

#include <algorithm>

#include <enet/enet.h>

namespace vx::room {

EnetTimeouts DeriveEnetTimeouts(const ResendSettings& s) {
    uint32_t allowance = std::max<uint32_t>(s.sentCountAllowance, 1);
    // allowance is at least 1 here, so the subtraction cannot wrap below zero.
    uint32_t quick = std::min(s.quickResends, allowance - 1);
    // Budget in units of the resend interval.
    uint64_t budget = 1 + quick;
    uint64_t step = 2;
    // With the defaults the budget starts at 4, and the three doubled waits add 2, 4 and 8, giving
    // 18.
    for (uint32_t i = quick + 1; i < allowance; ++i, step *= 2) budget += step;
    uint32_t limit = 1;
    while (2ull * limit - 1 < budget && limit < (1u << 20)) limit *= 2;
    EnetTimeouts t;
    t.timeoutLimit = limit;
    uint32_t lo = std::max<uint32_t>(s.minResendIntervalMs, 1);
    uint32_t hi = std::max(s.maxResendIntervalMs, lo);
    t.timeoutMinimumMs = static_cast<uint32_t>(std::min<uint64_t>(budget * lo, UINT32_MAX));
    t.timeoutMaximumMs = static_cast<uint32_t>(std::min<uint64_t>(budget * hi, UINT32_MAX));
    return t;
}

void KeepResendFloor(ENetPeer* peer, const ResendSettings& s) {
    const uint32_t floor = s.minResendIntervalMs / 4;
    if (peer != nullptr && peer->roundTripTimeVariance < floor) peer->roundTripTimeVariance = floor;
}

}  // namespace vx::room
