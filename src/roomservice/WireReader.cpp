/*
 * Decodes numbers, strings and tagged values by moving one cursor over bytes the reader does not
 * own. Need guards the fixed-width reads, and Fail stores the error and moves the cursor to the
 * end. Typed values recurse through TypedValueAt, TypedArrayAt and TypedTableAt with the nesting
 * depth passed along, and the skip functions walk the same layout. A zero or empty result can be
 * real data or a failed read, so callers must test Ok() before they rely on it.
 */
#include "roomservice/WireReader.h"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

namespace vx::room {

void WireReader::Fail(std::string why) {
    // Keeps the message nearest the cause. `why` must not be empty, because Ok() only tests
    // whether error_ is empty.
    if (error_.empty()) error_ = std::move(why);
    p_ = end_;  // nothing more is read after a failure
}

bool WireReader::Need(size_t n) {
    // Tested separately so that even Need(0) is false after a failure, when Remaining() is 0 and
    // the length test alone would pass.
    if (!Ok()) return false;
    if (Remaining() < n) {
        Fail(fmt::format("truncated: need {} bytes, {} left", n, Remaining()));
        return false;
    }
    return true;
}

void WireReader::Skip(size_t n) {
    if (Need(n)) p_ += n;
}

uint8_t WireReader::U8() {
    if (!Need(1)) return 0;
    return *p_++;
}

bool WireReader::Bool() {
    uint8_t b = U8();
    // A failed U8 returns 0, which passes this test, so the truncation error stands and the result
    // is false.
    if (b > 1) Fail(fmt::format("bad bool byte {}", b));
    return b == 1;
}

uint16_t WireReader::U16() {
    if (!Need(2)) return 0;
    uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
}

uint32_t WireReader::U32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    return v;
}

uint64_t WireReader::U64() {
    if (!Need(8)) return 0;
    uint64_t v = 0;
    // The cast must come before the shift: shifts go up to 56, more than a promoted int can hold.
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p_[i]) << (8 * i);
    p_ += 8;
    return v;
}

float WireReader::F32() { return std::bit_cast<float>(U32()); }
double WireReader::F64() { return std::bit_cast<double>(U64()); }

// Each byte carries seven bits, lowest group first, and its high bit says that another follows:
// 0xAC 0x02 gives 44 + (2 << 7) = 300.
uint32_t WireReader::VarU32() {
    uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        uint8_t b = U8();
        if (!Ok()) return 0;
        // The fifth byte has room for four bits only (28 + 4 = 32). Larger values and a further
        // continuation flag are both refused here.
        if (shift == 28 && (b & 0xF0) != 0) {
            Fail("varint overflows 32 bits");
            return 0;
        }
        v |= static_cast<uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return v;
    }
    Fail("varint too long");
    return 0;
}

uint32_t WireReader::Count(uint32_t minItemBytes) {
    uint32_t n = VarU32();
    if (!Ok()) return 0;
    if (n > limits_.maxElements) {
        Fail(fmt::format("count {} over the limit {}", n, limits_.maxElements));
        return 0;
    }
    // Divides rather than multiplies, so a huge count cannot wrap around. With 11 bytes left and
    // items of at least 2, a count of 5 passes and 6 fails. A minItemBytes of 0 leaves maxElements
    // as the only bound.
    if (minItemBytes > 0 && n > Remaining() / minItemBytes) {
        Fail(fmt::format("count {} cannot fit in {} bytes", n, Remaining()));
        return 0;
    }
    return n;
}

// Copies the bytes, so the result outlives the input buffer, unlike a StringView.
std::string WireReader::String(uint32_t maxBytes) { return std::string(StringView(maxBytes)); }

std::string_view WireReader::StringView(uint32_t maxBytes) {
    uint32_t n = VarU32();
    if (!Ok()) return {};
    uint32_t limit = std::min(maxBytes, limits_.maxStringBytes);
    // The limit comes before the length test, so an oversized string reports the limit even when
    // it is also truncated.
    if (n > limit) {
        Fail(fmt::format("string of {} bytes over the limit {}", n, limit));
        return {};
    }
    if (!Need(n)) return {};
    std::string_view s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
}

Vec3 WireReader::Vector3() {
    Vec3 v;
    v.x = F32();
    v.y = F32();
    v.z = F32();
    return v;
}

Quat WireReader::Quaternion() {
    Quat q;
    q.x = F32();
    q.y = F32();
    q.z = F32();
    q.w = F32();
    return q;
}

Value WireReader::TypedValue() { return TypedValueAt(0); }
Array WireReader::TypedArray() { return TypedArrayAt(0); }
Table WireReader::TypedTable() { return TypedTableAt(0); }

Array WireReader::TypedArrayAt(uint32_t depth) {
    Array a;
    // Only containers test the depth, and each passes depth + 1 to its elements. With maxDepth 2,
    // an array inside an array is accepted and may hold plain values, but a third level fails.
    if (depth >= limits_.maxDepth) {
        Fail(fmt::format("nesting deeper than {}", limits_.maxDepth));
        return a;
    }
    uint32_t n = Count(1);  // every value has at least its tag byte
    // Count has already held n to the bytes left and to maxElements, so a short message cannot ask
    // for an unbounded reservation.
    a.reserve(n);
    for (uint32_t i = 0; i < n && Ok(); ++i) a.push_back(TypedValueAt(depth + 1));
    if (!Ok()) a.clear();
    return a;
}

Table WireReader::TypedTableAt(uint32_t depth) {
    Table t;
    if (depth >= limits_.maxDepth) {
        Fail(fmt::format("nesting deeper than {}", limits_.maxDepth));
        return t;
    }
    uint32_t n = Count(2);  // key tag + value tag at the least
    for (uint32_t i = 0; i < n && Ok(); ++i) {
        TableKey key;
        // At the end of the input this returns 0 and looks like an integer key; the Ok() test
        // after the value stops such an entry from being stored.
        uint8_t keyTag = U8();
        if (keyTag == 0) {
            key = I32();
        } else if (keyTag == 1) {
            key = String();
        } else {
            Fail(fmt::format("bad table key tag {}", keyTag));
            break;
        }
        Value v = TypedValueAt(depth + 1);
        if (!Ok()) break;
        // emplace leaves an existing entry alone and reports false, so a repeated key fails the
        // message instead of one value silently winning.
        if (!t.emplace(std::move(key), std::move(v)).second) {
            Fail("duplicate table key");
            break;
        }
    }
    if (!Ok()) t.clear();
    return t;
}

Value WireReader::TypedValueAt(uint32_t depth) {
    uint8_t tag = U8();
    // Must precede the switch, or the 0 from a failed read would be taken for a real tag.
    if (!Ok()) return {};
    switch (static_cast<ValueType>(tag)) {
        case ValueType::Null: return {};
        case ValueType::Bool: return Value(Bool());
        case ValueType::Int32: return Value(I32());
        case ValueType::Int64: return Value(I64());
        case ValueType::Float: return Value(F32());
        case ValueType::Double: return Value(F64());
        case ValueType::String: return Value(String());
        case ValueType::Vector3: return Value(Vector3());
        case ValueType::Quaternion: return Value(Quaternion());
        case ValueType::Array: return Value(TypedArrayAt(depth));
        case ValueType::Table: return Value(TypedTableAt(depth));
    }
    Fail(fmt::format("unknown value tag {}", tag));
    return {};
}

void WireReader::SkipTypedValue() { SkipTypedValueAt(0); }
void WireReader::SkipTypedArray() { SkipTypedArrayAt(0); }

// Mirrors TypedArrayAt / TypedValueAt check for check, so that a skipped value is exactly one
// the decoder accepts. Tables are rare in relayed traffic and need their keys to find
// duplicates: they are decoded and thrown away.
void WireReader::SkipTypedArrayAt(uint32_t depth) {
    if (depth >= limits_.maxDepth) {
        Fail(fmt::format("nesting deeper than {}", limits_.maxDepth));
        return;
    }
    uint32_t n = Count(1);
    for (uint32_t i = 0; i < n && Ok(); ++i) SkipTypedValueAt(depth + 1);
}

void WireReader::SkipTypedValueAt(uint32_t depth) {
    uint8_t tag = U8();
    if (!Ok()) return;
    switch (static_cast<ValueType>(tag)) {
        case ValueType::Null: return;
        // Read rather than skipped, because a byte of 2 must fail here as it does in TypedValueAt.
        case ValueType::Bool: Bool(); return;
        case ValueType::Int32:
        case ValueType::Float: Skip(4); return;
        case ValueType::Int64:
        case ValueType::Double: Skip(8); return;
        case ValueType::String: StringView(); return;
        case ValueType::Vector3:  // field by field, so that a truncation reads as the decoder's
            for (int i = 0; i < 3; ++i) Skip(4);
            return;
        case ValueType::Quaternion:
            for (int i = 0; i < 4; ++i) Skip(4);
            return;
        case ValueType::Array: SkipTypedArrayAt(depth); return;
        case ValueType::Table: TypedTableAt(depth); return;
    }
    Fail(fmt::format("unknown value tag {}", tag));
}

}  // namespace vx::room
