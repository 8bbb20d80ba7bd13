#pragma once
// NetworkMessageDispatcher: a room-wide named event with one optional value, without a
// networked object. SendNetworkEvent raises custom room event 99 whose content is a table
// {"NetworkMessage_EventName": name, "NetworkMessage_EventValue": value}; every receiving peer
// re-broadcasts it under the name on the relay's own hub (messageCenter), where components
// listen with AddNetworkEventListener when enabled and remove the same handler when disabled.
//
// Values: an int32, a float or a string travels as it is; a record (a type with declared
// fields) travels as the JSON text of its fields and is read back with GetEventValue<T>.
//
// The first use of any operation makes the hub and appends OnNetworkEvent to the room
// service's process-wide custom-event callback list; it stays there until the process ends.
// Everything runs on the main thread: listeners run inside the room layer's pump.

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/MessageCenter.h"
#include "engine/JsonUtility.h"
#include "net/NetworkMessageCallback.h"
#include "roomservice/Value.h"

namespace VexScripts::Networking {

class NetworkMessageDispatcher {
public:
    static constexpr uint8_t EventMessaging = 99;

    // The relay's hub, separate from the global one.
    static Events::MessageCenter& messageCenter();

    static bool SendNetworkEvent(const std::string& eventName, bool sendToEveryone, bool cacheEvent);
    template <class T>
    static bool SendNetworkEvent(const std::string& eventName, const T& eventValue, bool sendToEveryone, bool cacheEvent) {
        return Send(eventName, ToContentValue(eventValue), sendToEveryone, cacheEvent, true);
    }

    static void AddNetworkEventListener(const std::string& eventName, const NetworkMessageCallback& handler);
    static void RemoveNetworkEventListener(const std::string& eventName, const NetworkMessageCallback& handler);

    // The receive handler registered with the room service. Content that is not a table with
    // an event name is ignored; the code is not looked at.
    static void OnNetworkEvent(uint8_t eventCode, const vx::room::Value& content, int32_t senderActor);

private:
    static void EnsureRegistered();
    static bool Send(const std::string& eventName, vx::room::Value value, bool sendToEveryone, bool cacheEvent,
                     bool hasValue);

    template <class T>
    static vx::room::Value ToContentValue(const T& v) {
        using D = std::decay_t<T>;
        if constexpr (std::is_same_v<D, int32_t> || std::is_same_v<D, float> || std::is_same_v<D, std::string>) {
            return vx::room::Value(v);
        } else if constexpr (std::is_convertible_v<D, const char*>) {
            return vx::room::Value(std::string(v));
        } else {
            static_assert(requires { D::StaticType(); },
                          "a relay value is an int32, a float, a string or a record with declared fields");
            return vx::room::Value(vx::engine::JsonUtility::ToJson(v));
        }
    }
};

}  // namespace VexScripts::Networking
