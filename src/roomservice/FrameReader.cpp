/*
 * Walks a packet frame by frame and checks each length before handing out a pointer into the
 * packet, which must outlive the frame; after an error every further call fails.
 */
#include "roomservice/FrameReader.h"

#include <fmt/format.h>

namespace vx::room {

bool FrameReader::Next(Frame& out) {
    if (!Ok() || p_ == end_) return false;
    size_t left = static_cast<size_t>(end_ - p_);
    if (left < 4) {
        error_ = fmt::format("truncated frame header ({} bytes)", left);
        return false;
    }
    // Counts opcode and body: 05 00 00 means 5, so a 4-byte body, and p_ advances by 8.
    uint32_t length = p_[0] | (p_[1] << 8) | (p_[2] << 16);
    if (length == 0) {
        error_ = "empty frame";
        return false;
    }
    if (length > maxFrameBytes_) {
        error_ = fmt::format("frame of {} bytes over the limit {}", length, maxFrameBytes_);
        return false;
    }
    if (length > left - 3) {
        error_ = fmt::format("frame of {} bytes runs past the packet ({} left)", length, left - 3);
        return false;
    }
    out.op = static_cast<OpCode>(p_[3]);
    out.body = p_ + 4;
    out.size = length - 1;
    p_ += 3 + length;
    return true;
}

}  // namespace vx::room
