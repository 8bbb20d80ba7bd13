#pragma once
// NetworkMessageCenterExtensions: relay listeners on any MessageCenter. Add and Remove are the
// hub's untyped operations with the NetworkMessageCallback listener type; Broadcast calls the
// NetworkMessageCallback list under the name (nothing when there is none) and raises the hub's
// BroadcastException when the name's listeners have another signature.

#include <string_view>

#include "core/MessageCenter.h"
#include "net/NetworkMessageCallback.h"

namespace VexScripts::Networking::NetworkMessageCenterExtensions {

void AddListener(Events::MessageCenter& hub, std::string_view eventName, const NetworkMessageCallback& handler);
void RemoveListener(Events::MessageCenter& hub, std::string_view eventName, const NetworkMessageCallback& handler);
void Broadcast(Events::MessageCenter& hub, std::string_view eventName, const NetworkMessage& message);

}  // namespace VexScripts::Networking::NetworkMessageCenterExtensions
