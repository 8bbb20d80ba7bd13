#pragma once
// StreamBuffer: the state of one network view's observed components for one send. The owner
// writes it (IsWriting) at the view's send rate; every other peer reads it back in the same
// order. Components use Serialize for both directions:
//
//   void OnSerializeView(StreamBuffer& stream, const MessageInfo&) override {
//       stream.Serialize(position_);   // engine::Vector3
//       stream.Serialize(rotation_);   // engine::Quaternion
//       stream.Serialize(speed_);      // float
//   }
//
// The order and types must be the same on every peer. A stream whose shape does not match is
// refused by the network view before any component reads it, so a component never sees half
// a state.

#include <cstddef>

#include "roomservice/Value.h"
#include "roomservice/WireConvert.h"

namespace vx::room {

class StreamBuffer {
public:
    // A buffer to write into.
    StreamBuffer() = default;
    // A buffer to read `values` from.
    explicit StreamBuffer(Array values) : writing_(false), values_(std::move(values)) {}

    bool IsWriting() const { return writing_; }
    bool IsReading() const { return !writing_; }

    void SendNext(Value v) { values_.push_back(std::move(v)); }
    // The next value, or a null one (and Failed) past the end.
    const Value& PeekNext() const;
    // Reads the next value into `out` when it has T's wire type; otherwise leaves `out` as it
    // was, marks the buffer failed and returns false.
    template <class T>
    bool ReceiveNext(T& out) {
        if (read_ >= values_.size()) {
            failed_ = true;
            return false;
        }
        if (!WireConvert<T>::Read(values_[read_], out)) {
            failed_ = true;
            return false;
        }
        ++read_;
        return true;
    }
    // Writes `v` when writing, reads into it when reading.
    template <class T>
    void Serialize(T& v) {
        if (writing_) {
            SendNext(WireConvert<T>::ToValue(v));
        } else {
            ReceiveNext(v);
        }
    }

    size_t Count() const { return values_.size(); }
    size_t ReadPosition() const { return read_; }
    bool Failed() const { return failed_; }
    const Array& Values() const { return values_; }
    Array TakeValues() { return std::move(values_); }

private:
    bool writing_ = true;
    Array values_;
    size_t read_ = 0;
    mutable bool failed_ = false;
};

}  // namespace vx::room
