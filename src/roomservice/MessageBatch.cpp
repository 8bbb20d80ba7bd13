/*
 * Fills in the four header bytes that Add reserves, once the body behind them is written and its
 * size known.
 */
#include "roomservice/MessageBatch.h"

#include <cassert>

namespace vx::room {

void MessageBatch::PatchHeader(size_t start, OpCode op) {
    // A 10-byte body at start 0 makes 14 bytes, so length is 11.
    size_t length = bytes_.size() - start - 3;  // opcode + body
    assert(length < (1u << 24) && "frame too large for its 24-bit length");
    bytes_[start] = static_cast<uint8_t>(length);
    bytes_[start + 1] = static_cast<uint8_t>(length >> 8);
    bytes_[start + 2] = static_cast<uint8_t>(length >> 16);
    bytes_[start + 3] = static_cast<uint8_t>(op);
    ++count_;
}

}  // namespace vx::room
