/*
 * Peeks without advancing; ReceiveNext moves the read position.
 */
#include "roomservice/StreamBuffer.h"

namespace vx::room {

const Value& StreamBuffer::PeekNext() const {
    // Static, so the returned reference outlives the call.
    static const Value kNull;
    if (read_ >= values_.size()) {
        failed_ = true;
        return kNull;
    }
    return values_[read_];
}

}  // namespace vx::room
