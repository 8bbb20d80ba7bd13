#pragma once
// MessageInfo: who sent a remote call or stream and when the room took it.

#include <cstdint>

namespace vx::room {

struct MessageInfo {
    int32_t sender = 0;    // actor number of the sending peer (this peer's own for local calls)
    double timestamp = 0;  // room time in seconds at which the server took the message; for a
                           // call that ran at once on its sender, the sender's room time then
};

}  // namespace vx::room
