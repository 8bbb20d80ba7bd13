#pragma once
// The keys of the relay's event content (a key/value table of the room service).

#include <string_view>

namespace VexScripts::Networking {

struct NetworkMessageKeys {
    static constexpr std::string_view EventName = "NetworkMessage_EventName";
    static constexpr std::string_view EventValue = "NetworkMessage_EventValue";
};

}  // namespace VexScripts::Networking
