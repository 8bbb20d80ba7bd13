#pragma once
// WireConvert<T>: the one mapping between a C++ argument or field type and its wire Value
// type, used by remote calls and streams. Matching is exact, never converting: a method that
// takes `float` accepts only a Float value, never an Int32 or a Double, so both ends of a call
// agree on the types and a peer cannot make a method run with an argument it did not declare.
//
//   C++ type                         wire type
//   bool                             Bool
//   int32_t / int64_t                Int32 / Int64
//   float / double                   Float / Double
//   std::string                      String
//   Vec3, engine::Vector3            Vector3
//   Quat, engine::Quaternion         Quaternion
//   Array / Table                    Array / Table
//   Value                            any type (the method checks it itself)

#include <cstdint>
#include <string>

#include "engine/Math.h"
#include "roomservice/Value.h"

namespace vx::room {

template <class T>
struct WireConvert;  // a type without a specialisation cannot be sent or registered

template <class T, ValueType Tag>
struct WireConvertExact {
    static constexpr bool kAnyType = false;
    static constexpr ValueType kType = Tag;
    static Value ToValue(const T& v) { return Value(v); }
    // False (and `out` untouched) when `v` holds another type.
    static bool Read(const Value& v, T& out) {
        const T* p = v.Get<T>();
        if (!p) return false;
        out = *p;
        return true;
    }
};

template <> struct WireConvert<bool> : WireConvertExact<bool, ValueType::Bool> {};
template <> struct WireConvert<int32_t> : WireConvertExact<int32_t, ValueType::Int32> {};
template <> struct WireConvert<int64_t> : WireConvertExact<int64_t, ValueType::Int64> {};
template <> struct WireConvert<float> : WireConvertExact<float, ValueType::Float> {};
template <> struct WireConvert<double> : WireConvertExact<double, ValueType::Double> {};
template <> struct WireConvert<std::string> : WireConvertExact<std::string, ValueType::String> {};
template <> struct WireConvert<Vec3> : WireConvertExact<Vec3, ValueType::Vector3> {};
template <> struct WireConvert<Quat> : WireConvertExact<Quat, ValueType::Quaternion> {};
template <> struct WireConvert<Array> : WireConvertExact<Array, ValueType::Array> {};
template <> struct WireConvert<Table> : WireConvertExact<Table, ValueType::Table> {};

template <>
struct WireConvert<Value> {
    static constexpr bool kAnyType = true;
    static constexpr ValueType kType = ValueType::Null;
    static Value ToValue(const Value& v) { return v; }
    static bool Read(const Value& v, Value& out) {
        out = v;
        return true;
    }
};

template <>
struct WireConvert<engine::Vector3> {
    static constexpr bool kAnyType = false;
    static constexpr ValueType kType = ValueType::Vector3;
    static Value ToValue(const engine::Vector3& v) { return Value(Vec3{v.x, v.y, v.z}); }
    static bool Read(const Value& v, engine::Vector3& out) {
        const Vec3* p = v.Get<Vec3>();
        if (!p) return false;
        out = engine::Vector3(p->x, p->y, p->z);
        return true;
    }
};

template <>
struct WireConvert<engine::Quaternion> {
    static constexpr bool kAnyType = false;
    static constexpr ValueType kType = ValueType::Quaternion;
    static Value ToValue(const engine::Quaternion& q) { return Value(Quat{q.x, q.y, q.z, q.w}); }
    static bool Read(const Value& v, engine::Quaternion& out) {
        const Quat* p = v.Get<Quat>();
        if (!p) return false;
        out = engine::Quaternion(p->w, p->x, p->y, p->z);
        return true;
    }
};

// A string literal argument travels as a String.
template <class T>
using WireArg = std::conditional_t<std::is_convertible_v<T, const char*> && !std::is_same_v<std::decay_t<T>, std::string>,
                                   std::string, std::remove_cvref_t<T>>;

template <class T>
Value ToWire(const T& v) {
    using A = WireArg<T>;
    return WireConvert<A>::ToValue(A(v));
}

}  // namespace vx::room
