/*
 * Turns values into readable text and compares them for exact equality. Both jobs switch on the
 * type tag, which is the variant's index, and then read the payload through the matching Get. Both
 * also recurse through arrays and tables, so nested values follow the same rules as top-level
 * ones. Nothing here converts between types.
 */
#include "roomservice/Value.h"

#include <bit>
#include <cstring>

#include <fmt/format.h>

namespace vx::room {

// The switch has no default: a number outside the enum, such as a tag of 11 cast to ValueType,
// falls through to "unknown". The views point at string literals, so they stay valid.
std::string_view ValueTypeName(ValueType t) {
    switch (t) {
        case ValueType::Null: return "null";
        case ValueType::Bool: return "bool";
        case ValueType::Int32: return "int32";
        case ValueType::Int64: return "int64";
        case ValueType::Float: return "float";
        case ValueType::Double: return "double";
        case ValueType::String: return "string";
        case ValueType::Vector3: return "vector3";
        case ValueType::Quaternion: return "quaternion";
        case ValueType::Array: return "array";
        case ValueType::Table: return "table";
    }
    return "unknown";
}

namespace {

// Floats compare by bit pattern so that a NaN survives a round trip as "equal" and -0 differs
// from +0: equality here means "the same bytes would go on the wire".
bool SameFloat(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool SameDouble(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

void Append(std::string& out, const Value& v);

// Integer keys print bare and string keys in quotes, so 3 and "3" stay distinct in the text.
void AppendKey(std::string& out, const TableKey& k) {
    if (const auto* i = std::get_if<int32_t>(&k)) {
        out += fmt::format("{}", *i);
    } else {
        out += fmt::format("\"{}\"", std::get<std::string>(k));
    }
}

// Number suffixes keep types apart: int32 5 gives 5i, int64 5 gives 5L. Get returns null on a type
// mismatch, so each case must dereference only the type it names.
void Append(std::string& out, const Value& v) {
    switch (v.GetType()) {
        case ValueType::Null: out += "null"; break;
        case ValueType::Bool: out += *v.Get<bool>() ? "true" : "false"; break;
        case ValueType::Int32: out += fmt::format("{}i", *v.Get<int32_t>()); break;
        case ValueType::Int64: out += fmt::format("{}L", *v.Get<int64_t>()); break;
        case ValueType::Float: out += fmt::format("{}f", *v.Get<float>()); break;
        case ValueType::Double: out += fmt::format("{}d", *v.Get<double>()); break;
        case ValueType::String: out += fmt::format("\"{}\"", *v.Get<std::string>()); break;
        case ValueType::Vector3: {
            const Vec3& p = *v.Get<Vec3>();
            out += fmt::format("v3({}, {}, {})", p.x, p.y, p.z);
            break;
        }
        case ValueType::Quaternion: {
            const Quat& q = *v.Get<Quat>();
            out += fmt::format("q({}, {}, {}, {})", q.x, q.y, q.z, q.w);
            break;
        }
        case ValueType::Array: {
            out += '[';
            bool first = true;
            for (const Value& e : *v.Get<Array>()) {
                if (!first) out += ", ";
                first = false;
                Append(out, e);
            }
            out += ']';
            break;
        }
        case ValueType::Table: {
            out += '{';
            bool first = true;
            // The map orders keys by variant index first, so integer keys print before string
            // keys, as in {3: true, "hp": 10i}.
            for (const auto& [k, e] : *v.Get<Table>()) {
                if (!first) out += ", ";
                first = false;
                AppendKey(out, k);
                out += ": ";
                Append(out, e);
            }
            out += '}';
            break;
        }
    }
}

}  // namespace

std::string Value::ToString() const {
    std::string out;
    Append(out, *this);
    return out;
}

bool Value::operator==(const Value& o) const {
    // An int32 1 and an int64 1 differ here. This check also guarantees that every o.Get below is
    // non-null.
    if (v_.index() != o.v_.index()) return false;
    switch (GetType()) {
        case ValueType::Float: return SameFloat(*Get<float>(), *o.Get<float>());
        case ValueType::Double: return SameDouble(*Get<double>(), *o.Get<double>());
        // Compared by component because Vec3's own == uses float equality, where NaN never matches
        // and -0 equals +0.
        case ValueType::Vector3: {
            const Vec3 &a = *Get<Vec3>(), &b = *o.Get<Vec3>();
            return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z);
        }
        case ValueType::Quaternion: {
            const Quat &a = *Get<Quat>(), &b = *o.Get<Quat>();
            return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z) && SameFloat(a.w, b.w);
        }
        // Element comparison comes back through this operator, so the bit-pattern rule holds at
        // any depth.
        case ValueType::Array: return *Get<Array>() == *o.Get<Array>();
        case ValueType::Table: return *Get<Table>() == *o.Get<Table>();
        // Null, bool, integers and strings need no special rule; two nulls are equal.
        default: return v_ == o.v_;
    }
}

}  // namespace vx::room
