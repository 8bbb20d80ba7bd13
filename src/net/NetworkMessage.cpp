/*
 * Turns a received room value into text by switching on its type tag, so each typed Get is
 * dereferenced only for the type just reported.
 */
#include "net/NetworkMessage.h"

#include <fmt/format.h>

namespace VexScripts::Networking {

std::string NetworkMessage::TextOf(const vx::room::Value& v) {
    using vx::room::ValueType;
    switch (v.GetType()) {
        case ValueType::String: return *v.Get<std::string>();
        case ValueType::Int32: return std::to_string(*v.Get<int32_t>());
        case ValueType::Int64: return std::to_string(*v.Get<int64_t>());
        case ValueType::Float: return fmt::format("{}", *v.Get<float>());
        case ValueType::Double: return fmt::format("{}", *v.Get<double>());
        case ValueType::Bool: return *v.Get<bool>() ? "true" : "false";
        // Null gives the same text as an event without a value; rawEventValue tells the two apart.
        case ValueType::Null: return "";
        default: return v.ToString();
    }
}

}  // namespace VexScripts::Networking
