#pragma once
// JsonUtility: a record's declared fields as JSON text, in declaration order, and back.
// FromJsonOverwrite changes only the fields the text names; the others keep their values.

#include <string>

#include "engine/FieldCodec.h"
#include "engine/JsonError.h"

namespace vx::engine::JsonUtility {

template <class T>
std::string ToJson(const T& record, bool pretty = false) {
    const void* self;
    if constexpr (std::is_base_of_v<Object, T>) self = static_cast<const Object*>(&record);
    else self = &record;
    const Json j = WriteFields(T::StaticType(), self, DefaultSaveContext());
    return pretty ? j.dump(2) : j.dump();
}

// False with `error` set when the text is not a JSON object or a named field has the wrong
// type; fields read before the bad one keep their new values.
template <class T>
bool FromJsonOverwrite(const std::string& text, T& record, std::string* error = nullptr) {
    void* self;
    if constexpr (std::is_base_of_v<Object, T>) self = static_cast<Object*>(&record);
    else self = &record;
    try {
        const Json j = Json::parse(text);
        if (!j.is_object()) throw LoadError("not a JSON object");
        ReadFields(T::StaticType(), self, j, NoObjectsLoadContext());
        return true;
    } catch (const std::exception& e) {
        if (error) *error = DescribeJsonError(e, text);
        return false;
    }
}

}  // namespace vx::engine::JsonUtility
