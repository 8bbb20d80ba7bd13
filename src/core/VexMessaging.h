#pragma once
// VexMessaging: the process-wide hub for events that concern the whole game (a car set up or
// destroyed, a computer-driven car added, scored or removed, the coin balance changed). The hub
// is made the first time the facade is used and lives until the process ends.

#include <string_view>
#include <utility>

#include "core/MessageCenter.h"

namespace VexScripts::Events {

class VexMessaging {
public:
    VexMessaging() = delete;

    static MessageCenter& globalMessageCenter();

    // Listeners: Callback, Callback<T>, Callback<T, U>, Callback<T, U, V> (or any listener type
    // the hub accepts). Errors as MessageCenter::AddListener / RemoveListener.
    template <class F>
    static void AddGlobalEventListener(std::string_view eventType, F listener) {
        globalMessageCenter().AddListener(eventType, std::move(listener));
    }
    template <class F>
    static void RemoveGlobalEventListener(std::string_view eventType, const F& listener) {
        globalMessageCenter().RemoveListener(eventType, listener);
    }
    // Zero to three arguments; errors as MessageCenter::Broadcast.
    template <class... A>
    static void BroadcastGlobalEvent(std::string_view eventType, A&&... args) {
        globalMessageCenter().Broadcast(eventType, std::forward<A>(args)...);
    }
    template <class... A>
    static void BroadcastGlobalEvent(const EventName& eventType, A&&... args) {
        globalMessageCenter().Broadcast(eventType, std::forward<A>(args)...);
    }
};

}  // namespace VexScripts::Events
