#pragma once
// Reads what WireWriter wrote, from bytes a remote peer controls. Every read checks the bytes
// left; every length is checked against the bytes left and a CodecLimits bound before anything
// is allocated. The first failure is sticky: later reads return zero values and Ok() stays
// false, so a decoder can read a whole message and test once at the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "roomservice/CodecLimits.h"
#include "roomservice/Value.h"

namespace vx::room {

class WireReader {
public:
    WireReader(const uint8_t* data, size_t size, const CodecLimits& limits = {})
        : p_(data), end_(data + size), limits_(limits) {}

    uint8_t U8();
    bool Bool();  // strict: only 0 or 1
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    int64_t I64() { return static_cast<int64_t>(U64()); }
    float F32();
    double F64();
    uint32_t VarU32();
    // A string of at most min(maxBytes, limits.maxStringBytes) bytes.
    std::string String(uint32_t maxBytes = UINT32_MAX);
    Vec3 Vector3();
    Quat Quaternion();
    Value TypedValue();
    Array TypedArray();  // a bare array (count + typed values), as WireWriter::TypedArray
    Table TypedTable();
    // The same checks as String / TypedValue / TypedArray without building anything: for
    // relaying bytes that were validated as they are. StringView points into the input.
    std::string_view StringView(uint32_t maxBytes = UINT32_MAX);
    void SkipTypedValue();
    void SkipTypedArray();
    // A count of following items, each at least `minItemBytes` long, bounded by maxElements.
    uint32_t Count(uint32_t minItemBytes = 1);

    size_t Remaining() const { return static_cast<size_t>(end_ - p_); }
    const uint8_t* Cursor() const { return p_; }
    void Skip(size_t n);
    bool Ok() const { return error_.empty(); }
    bool AtEnd() const { return p_ == end_; }
    const std::string& Error() const { return error_; }
    // Records a decoding error found by a caller (a bad enum value, a field out of range).
    void Fail(std::string why);
    const CodecLimits& Limits() const { return limits_; }

private:
    bool Need(size_t n);
    Value TypedValueAt(uint32_t depth);
    Array TypedArrayAt(uint32_t depth);
    Table TypedTableAt(uint32_t depth);
    void SkipTypedValueAt(uint32_t depth);
    void SkipTypedArrayAt(uint32_t depth);

    const uint8_t* p_;
    const uint8_t* end_;
    CodecLimits limits_;
    std::string error_;
};

}  // namespace vx::room
