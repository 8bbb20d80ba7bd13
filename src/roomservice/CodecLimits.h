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

}  // namespace vx::room
