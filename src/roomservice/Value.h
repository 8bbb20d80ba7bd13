#pragma once
// A typed value as it travels through the room service. Each value keeps its exact type across
// the wire: an int32 comes back as an int32, never as an int64 or a double. Tables take string
// or integer keys; an integer key and a string key with the same digits are different keys.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx::room {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;  // identity by default
    bool operator==(const Quat&) const = default;
};

class Value;
using Array = std::vector<Value>;
using TableKey = std::variant<int32_t, std::string>;
using Table = std::map<TableKey, Value>;

// Wire tags; the numbers are part of the protocol and never change meaning.
enum class ValueType : uint8_t {
    Null = 0,
    Bool = 1,
    Int32 = 2,
    Int64 = 3,
    Float = 4,
    Double = 5,
    String = 6,
    Vector3 = 7,
    Quaternion = 8,
    Array = 9,
    Table = 10,
};
constexpr uint8_t kValueTypeCount = 11;

std::string_view ValueTypeName(ValueType t);

class Value {
public:
    Value() = default;  // null
    Value(bool b) : v_(b) {}
    Value(int32_t i) : v_(i) {}
    Value(int64_t i) : v_(i) {}
    Value(float f) : v_(f) {}
    Value(double d) : v_(d) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Vec3 v) : v_(v) {}
    Value(Quat q) : v_(q) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Table t) : v_(std::move(t)) {}

    ValueType GetType() const { return static_cast<ValueType>(v_.index()); }
    bool IsNull() const { return GetType() == ValueType::Null; }

    // Typed access: null when the value holds another type (no conversion, by design).
    template <typename T>
    const T* Get() const {
        return std::get_if<T>(&v_);
    }
    template <typename T>
    T* Get() {
        return std::get_if<T>(&v_);
    }
    template <typename T>
    bool Is() const {
        return std::holds_alternative<T>(v_);
    }

    // Human-readable form for logs and tests, e.g. `{"hp": 10i, 3: [1.5f, "a"]}`.
    std::string ToString() const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    // Order must match ValueType.
    std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, Vec3, Quat, Array,
                 Table>
        v_;
};

}  // namespace vx::room
