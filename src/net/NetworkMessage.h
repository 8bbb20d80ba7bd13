#pragma once
// NetworkMessage: a relay event as its listeners see it: the name, the sending player, and the
// value as it arrived plus its text form. Integers, floats and strings are read through
// RawEventValue; records sent as JSON text come back through GetEventValue<T>.

#include <optional>
#include <string>

#include "engine/JsonUtility.h"
#include "engine/Log.h"
#include "roomservice/NetworkPlayer.h"
#include "roomservice/Value.h"

namespace VexScripts::Networking {

class NetworkMessage {
public:
    std::string eventName;
    std::optional<vx::room::NetworkPlayer> sender;  // none when the room has no such player
    std::optional<vx::room::Value> rawEventValue;   // none when the event carried no value
    std::string eventValueJson;                     // empty when the event carried no value

    const std::string& EventName() const { return eventName; }
    const std::optional<vx::room::NetworkPlayer>& Sender() const { return sender; }
    const std::optional<vx::room::Value>& RawEventValue() const { return rawEventValue; }

    // A new T with the fields eventValueJson names. When the text is not a T, the error is
    // logged and the fields read before the bad one keep their values.
    template <class T>
    T GetEventValue() const {
        T value{};
        std::string error;
        if (!vx::engine::JsonUtility::FromJsonOverwrite(eventValueJson, value, &error))
            vx::engine::Debug::LogError("network event " + eventName + ": the value is not a " + T::StaticType().name + ": " + error);
        return value;
    }

    // The text form of a received value: a string as it is, numbers in decimal, anything else
    // in the value's readable form.
    static std::string TextOf(const vx::room::Value& v);
};

}  // namespace VexScripts::Networking
