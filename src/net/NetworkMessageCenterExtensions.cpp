/*
 * Forwards relay listeners and messages to a given hub, with NetworkMessageCallback as the
 * listener type throughout.
 */
#include "net/NetworkMessageCenterExtensions.h"

namespace VexScripts::Networking::NetworkMessageCenterExtensions {

void AddListener(Events::MessageCenter& hub, std::string_view eventName, const NetworkMessageCallback& handler) {
    hub.AddListener(eventName, handler);
}

void RemoveListener(Events::MessageCenter& hub, std::string_view eventName, const NetworkMessageCallback& handler) {
    hub.RemoveListener(eventName, handler);
}

void Broadcast(Events::MessageCenter& hub, std::string_view eventName, const NetworkMessage& message) {
    // The listener type is spelled out because the argument names only the message, not the
    // callback type whose list is meant.
    hub.BroadcastAs<NetworkMessageCallback>(eventName, message);
}

}  // namespace VexScripts::Networking::NetworkMessageCenterExtensions
