#pragma once
// Splits a received packet into frames (see Protocol.h) and decodes a frame's body into its
// message. Both steps fail with a reason instead of reading past the packet: a frame whose
// length runs past the packet or over the limit, an empty frame, or a body its decoder does not
// consume exactly.

#include <cstddef>
#include <cstdint>
#include <string>

#include "roomservice/CodecLimits.h"
#include "roomservice/Protocol.h"
#include "roomservice/WireReader.h"

namespace vx::room {

struct Frame {
    OpCode op = OpCode::Hello;
    const uint8_t* body = nullptr;
    size_t size = 0;
};

class FrameReader {
public:
    FrameReader(const uint8_t* data, size_t size, uint32_t maxFrameBytes)
        : p_(data), end_(data + size), maxFrameBytes_(maxFrameBytes) {}

    // The next frame; false at the end of the packet or on an error (then Ok() is false).
    bool Next(Frame& out);
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    uint32_t maxFrameBytes_;
    std::string error_;
};

// Decodes `frame` into `m` (whose kOp must match frame.op). On failure returns false with the
// reason in `error` and leaves `m` in an unspecified but valid state.
template <typename M>
bool DecodeFrame(const Frame& frame, M& m, const CodecLimits& limits, std::string& error) {
    WireReader r(frame.body, frame.size, limits);
    m.Read(r);
    if (r.Ok() && !r.AtEnd()) r.Fail(std::to_string(r.Remaining()) + " trailing bytes");
    if (!r.Ok()) {
        error = std::string(OpCodeName(M::kOp)) + ": " + r.Error();
        return false;
    }
    return true;
}

}  // namespace vx::room
