/*
 * Serialises values by appending to a vector that the writer borrows, so nested values simply
 * follow one another. TypedValue writes a type tag and dispatches on it; arrays and tables write a
 * count and call back into it for their elements. TypedSize and KeySize work out the same layout
 * by arithmetic, so a change to an encoding must be made there and in WireReader as well.
 */
#include "roomservice/WireWriter.h"

#include <bit>

namespace vx::room {

void WireWriter::U16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
}

void WireWriter::U32(uint32_t v) {
    // Shifting fixes the byte order whatever the host's own is: 0x12345678 goes out as 78 56 34
    // 12.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WireWriter::U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WireWriter::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
void WireWriter::F64(double v) { U64(std::bit_cast<uint64_t>(v)); }

// The cast keeps the low eight bits, with the top one set to say that more follow. 300 writes
// 0xAC, then 300 >> 7 = 2 writes 0x02. Zero still takes one byte and the largest value takes five.
void WireWriter::VarU32(uint32_t v) {
    while (v >= 0x80) {
        out_.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out_.push_back(static_cast<uint8_t>(v));
}

void WireWriter::String(std::string_view s) {
    VarU32(static_cast<uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
}

void WireWriter::Vector3(const Vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
}

void WireWriter::Quaternion(const Quat& q) {
    F32(q.x);
    F32(q.y);
    F32(q.z);
    // w goes last, as WireReader::Quaternion expects, although the engine's quaternion constructor
    // takes it first.
    F32(q.w);
}

// Writes no array tag of its own; TypedValue adds that when the array is a value inside something
// else.
void WireWriter::TypedArray(const Array& a) {
    VarU32(static_cast<uint32_t>(a.size()));
    for (const Value& e : a) TypedValue(e);
}

void WireWriter::TypedTable(const Table& t) {
    VarU32(static_cast<uint32_t>(t.size()));
    for (const auto& [k, v] : t) {
        if (const auto* i = std::get_if<int32_t>(&k)) {
            // Key tags are their own small set, 0 for an integer and 1 for a string, unrelated to
            // ValueType.
            U8(0);
            I32(*i);
        } else {
            U8(1);
            String(std::get<std::string>(k));
        }
        TypedValue(v);
    }
}

void WireWriter::TypedValue(const Value& v) {
    // The enum's numeric value is the wire tag, so renumbering ValueType changes the format.
    U8(static_cast<uint8_t>(v.GetType()));
    switch (v.GetType()) {
        case ValueType::Null: break;
        case ValueType::Bool: Bool(*v.Get<bool>()); break;
        case ValueType::Int32: I32(*v.Get<int32_t>()); break;
        case ValueType::Int64: I64(*v.Get<int64_t>()); break;
        case ValueType::Float: F32(*v.Get<float>()); break;
        case ValueType::Double: F64(*v.Get<double>()); break;
        case ValueType::String: String(*v.Get<std::string>()); break;
        case ValueType::Vector3: Vector3(*v.Get<Vec3>()); break;
        case ValueType::Quaternion: Quaternion(*v.Get<Quat>()); break;
        case ValueType::Array: TypedArray(*v.Get<Array>()); break;
        case ValueType::Table: TypedTable(*v.Get<Table>()); break;
    }
}

namespace {
// Counts seven-bit groups as VarU32 writes them: 127 takes 1 byte, 128 takes 2, 16384 takes 3.
size_t VarU32Size(size_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}
}  // namespace

size_t WireWriter::KeySize(const TableKey& k) {
    if (std::holds_alternative<int32_t>(k)) return 1 + 4;
    const std::string& s = std::get<std::string>(k);
    return 1 + VarU32Size(s.size()) + s.size();
}

// Sizes include the tag. An array of one Int32 and the string "hi" is 1 + 1 + 5 + (1 + 1 + 2) = 11
// bytes.
size_t WireWriter::TypedSize(const Value& v) {
    switch (v.GetType()) {
        case ValueType::Null: return 1;
        case ValueType::Bool: return 2;
        case ValueType::Int32:
        case ValueType::Float: return 5;
        case ValueType::Int64:
        case ValueType::Double: return 9;
        case ValueType::String: {
            const std::string& s = *v.Get<std::string>();
            return 1 + VarU32Size(s.size()) + s.size();
        }
        case ValueType::Vector3: return 13;
        case ValueType::Quaternion: return 17;
        case ValueType::Array: {
            const Array& a = *v.Get<Array>();
            size_t n = 1 + VarU32Size(a.size());
            for (const Value& e : a) n += TypedSize(e);
            return n;
        }
        case ValueType::Table: {
            const Table& t = *v.Get<Table>();
            size_t n = 1 + VarU32Size(t.size());
            for (const auto& [k, e] : t) n += KeySize(k) + TypedSize(e);
            return n;
        }
    }
    return 1;
}

}  // namespace vx::room
