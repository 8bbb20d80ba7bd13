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

    // Appends one already framed message held elsewhere (a relay's scratch frame).
    void AddFrame(const uint8_t* frame, size_t size) {
        bytes_.insert(bytes_.end(), frame, frame + size);
        ++count_;
    }

    // Encodes `m` as one frame into `out`, replacing its contents but keeping its capacity, so
    // that a buffer reused per message allocates nothing once it has grown.
    template <typename M>
    static void EncodeInto(const M& m, std::vector<uint8_t>& out) {
        MessageBatch b;
        b.bytes_.swap(out);
        b.bytes_.clear();
        b.Add(m);
        out.swap(b.bytes_);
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
    // Hands the buffer over (the batch is empty afterwards). Clear keeps the capacity instead.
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
