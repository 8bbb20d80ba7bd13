#pragma once
// How long a silent peer is kept before it counts as gone, expressed as resend settings and
// translated into ENet's three timeout knobs.
//
// The model: a reliable message is first resent `quickResends` times at the current resend
// interval, then with the interval doubling each time, and the peer is dropped when the
// `sentCountAllowance`-th send is not acknowledged. With interval I that is a time budget of
//     B(I) = I * (1 + quickResends) + I * (2 + 4 + ... + 2^(allowance - 1 - quickResends))
// ENet itself only doubles, so we map the model onto it:
//   timeoutLimit   = the smallest power of two L with 2L - 1 >= B(I) / I (ENet drops a peer once
//                    a command's doubled round-trip timeout reaches L times its first one),
//   timeoutMinimum = B(minResendIntervalMs): never sooner than the budget at the fastest interval,
//   timeoutMaximum = B(maxResendIntervalMs): always by the budget at the slowest interval.
// With the defaults (3, 7, 200 ms, 1000 ms): limit 16, minimum 3.6 s, maximum 18 s.

#include <cstdint>

struct _ENetPeer;

namespace vx::room {

struct ResendSettings {
    uint32_t quickResends = 3;
    uint32_t sentCountAllowance = 7;
    uint32_t minResendIntervalMs = 200;
    uint32_t maxResendIntervalMs = 1000;
    uint32_t pingIntervalMs = 500;  // keep-alive when nothing reliable is in flight
};

struct EnetTimeouts {
    uint32_t timeoutLimit = 0;
    uint32_t timeoutMinimumMs = 0;
    uint32_t timeoutMaximumMs = 0;
};

EnetTimeouts DeriveEnetTimeouts(const ResendSettings& s);

// ENet resends a reliable command after its round trip plus four times the variance, which on
// a fast link is a few milliseconds: a peer that stalls that long (a busy server, a long frame)
// then gets everything in flight resent at once, and the resends load it further. This keeps
// the variance at least minResendIntervalMs / 4, so the first resend waits at least the
// model's fastest interval. Call it before handing ENet new reliable data for the peer: ENet
// fixes a command's timer when it first sends it, and every acknowledgement decays the
// variance again.
void KeepResendFloor(_ENetPeer* peer, const ResendSettings& s);

}  // namespace vx::room
