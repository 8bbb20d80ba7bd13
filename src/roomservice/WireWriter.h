#pragma once
// Appends little-endian fixed-width numbers, LEB128 lengths and typed values to a byte buffer.
// The writer never fails; the reader enforces the limits on the other side.

#include <cstdint>
#include <string_view>
#include <vector>

#include "roomservice/Value.h"

namespace vx::room {

class WireWriter {
public:
    explicit WireWriter(std::vector<uint8_t>& out) : out_(out) {}

    void U8(uint8_t v) { out_.push_back(v); }
    void Bool(bool v) { out_.push_back(v ? 1 : 0); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void F32(float v);
    void F64(double v);
    void VarU32(uint32_t v);
    void String(std::string_view s);
    void Bytes(const uint8_t* data, size_t n) { out_.insert(out_.end(), data, data + n); }
    void Vector3(const Vec3& v);
    void Quaternion(const Quat& q);
    void TypedValue(const Value& v);
    void TypedArray(const Array& a);
    void TypedTable(const Table& t);

    size_t Size() const { return out_.size(); }

    // Bytes TypedValue would append for `v`, and TypedTable for one key, computed without
    // writing (for budgets checked before anything is copied).
    static size_t TypedSize(const Value& v);
    static size_t KeySize(const TableKey& k);

private:
    std::vector<uint8_t>& out_;
};

}  // namespace vx::room
