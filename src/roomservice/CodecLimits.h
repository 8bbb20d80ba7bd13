#pragma once
// Bounds that every decoder applies before it allocates or recurses. A peer's bytes never make
// the process allocate more than a small multiple of the bytes it sent.

#include <cstddef>
#include <cstdint>

namespace vx::room {

struct CodecLimits {
    uint32_t maxDepth = 16;             // nesting of arrays/tables inside one value
    uint32_t maxStringBytes = 16 * 1024;
    uint32_t maxElements = 4096;        // entries of one array or table
    uint32_t maxMessageBytes = 64 * 1024;  // one framed message (opcode + body)
};

// The largest frame, in bytes, a client accepts from the server (RoomClientSettings::limits).
// The server keeps every frame it sends below it: the room's property budget is sized so that
// a joiner's snapshot of all players fits in one frame (RoomServerConfig).
constexpr uint32_t kClientMaxMessageBytes = 128 * 1024;

}  // namespace vx::room
