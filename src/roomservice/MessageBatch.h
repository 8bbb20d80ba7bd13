#pragma once
// Frames messages into one buffer, so that everything a peer gets in one service tick travels
// as one ENet packet per channel (see Protocol.h for the frame layout).

#include <cstdint>
#include <vector>

#include "roomservice/Protocol.h"
#include "roomservice/WireWriter.h"

namespace vx::room {

class MessageBatch {
public:
    template <typename M>
    void Add(const M& m) {
        size_t start = bytes_.size();
        bytes_.resize(start + 4);
        WireWriter w(bytes_);
        m.Write(w);
        PatchHeader(start, M::kOp);
    }

    // Appends one already framed message (as made by Encode), e.g. from the room cache.
    void AddFrame(const std::vector<uint8_t>& frame) {
        bytes_.insert(bytes_.end(), frame.begin(), frame.end());
        ++count_;
    }

    template <typename M>
    static std::vector<uint8_t> Encode(const M& m) {
        MessageBatch b;
        b.Add(m);
        return std::move(b.bytes_);
    }

    bool Empty() const { return bytes_.empty(); }
    size_t Bytes() const { return bytes_.size(); }
    size_t Count() const { return count_; }
    const std::vector<uint8_t>& Data() const { return bytes_; }
    void Clear() {
        bytes_.clear();
        count_ = 0;
    }
    // Hands the buffer over (the batch is empty afterwards).
    std::vector<uint8_t> Take() {
        count_ = 0;
        return std::move(bytes_);
    }

private:
    void PatchHeader(size_t start, OpCode op);

    std::vector<uint8_t> bytes_;
    size_t count_ = 0;
};

}  // namespace vx::room
