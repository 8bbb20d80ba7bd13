/*
 * Carries named events between the peers of a room. Sending packs the name and an optional value
 * into a table and raises it as one room event; receiving unpacks such a table into a
 * NetworkMessage and broadcasts it on the relay's own hub. Senders and listeners both pass through
 * EnsureRegistered, so the receive handler is in place before either takes effect.
 */
#include "net/NetworkMessageDispatcher.h"

#include "engine/Log.h"
#include "net/NetworkMessageCenterExtensions.h"
#include "net/NetworkMessageKeys.h"
#include "roomservice/Network.h"

namespace VexScripts::Networking {

using vx::room::Table;
using vx::room::TableKey;
using vx::room::Value;

Events::MessageCenter& NetworkMessageDispatcher::messageCenter() {
    EnsureRegistered();
    static Events::MessageCenter hub;
    return hub;
}

void NetworkMessageDispatcher::EnsureRegistered() {
    // The initializer of a function-local static runs once, so repeated calls append the handler a
    // single time; a second entry would broadcast each event twice.
    static const bool registered = [] {
        vx::room::Network::OnEventCall().push_back(&NetworkMessageDispatcher::OnNetworkEvent);
        return true;
    }();
    (void)registered;
}

bool NetworkMessageDispatcher::SendNetworkEvent(const std::string& eventName, bool sendToEveryone, bool cacheEvent) {
    // With hasValue false the value key stays out of the table, so receivers get no rawEventValue
    // rather than a null one.
    return Send(eventName, Value(), sendToEveryone, cacheEvent, false);
}

bool NetworkMessageDispatcher::Send(const std::string& eventName, Value value, bool sendToEveryone, bool cacheEvent,
                                    bool hasValue) {
    EnsureRegistered();
    Table content;
    content[TableKey(std::string(NetworkMessageKeys::EventName))] = Value(eventName);
    if (hasValue) {
        vx::engine::Debug::Log("Sending Network Event: " + eventName);
        content[TableKey(std::string(NetworkMessageKeys::EventValue))] = std::move(value);
    }
    vx::room::RaiseEventOptions options;
    options.receivers = sendToEveryone ? vx::room::EventReceivers::All : vx::room::EventReceivers::Others;
    options.caching = cacheEvent ? vx::room::EventCaching::AddToRoomCache : vx::room::EventCaching::DoNotCache;
    return vx::room::Network::RaiseEvent(EventMessaging, Value(std::move(content)), true, options);
}

void NetworkMessageDispatcher::AddNetworkEventListener(const std::string& eventName, const NetworkMessageCallback& handler) {
    NetworkMessageCenterExtensions::AddListener(messageCenter(), eventName, handler);
}

void NetworkMessageDispatcher::RemoveNetworkEventListener(const std::string& eventName,
                                                          const NetworkMessageCallback& handler) {
    NetworkMessageCenterExtensions::RemoveListener(messageCenter(), eventName, handler);
}

void NetworkMessageDispatcher::OnNetworkEvent(uint8_t, const Value& content, int32_t senderActor) {
    const Table* table = content.Get<Table>();
    if (!table) return;
    auto name = table->find(TableKey(std::string(NetworkMessageKeys::EventName)));
    if (name == table->end()) return;
    NetworkMessage message;
    message.sender = vx::room::Network::FindPlayer(senderActor);
    // The name goes through TextOf, so one that arrives as the int32 5 is broadcast under "5".
    message.eventName = NetworkMessage::TextOf(name->second);
    if (auto v = table->find(TableKey(std::string(NetworkMessageKeys::EventValue))); v != table->end()) {
        message.rawEventValue = v->second;
        message.eventValueJson = NetworkMessage::TextOf(v->second);
    }
    NetworkMessageCenterExtensions::Broadcast(messageCenter(), message.eventName, message);
}

}  // namespace VexScripts::Networking
