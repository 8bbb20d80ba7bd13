/*
 * Holds the parts of the hub that do not depend on a listener type: lookups by name, the cleanup
 * after an outermost broadcast, and the errors. The add, remove and broadcast templates call the
 * throwing helpers before they change a list or run a listener, so a mismatch leaves the
 * registrations untouched.
 */
#include "core/MessageCenter.h"

#include <fmt/format.h>

namespace VexScripts::Events {

EventDelegate MessageCenter::GetEventDelegate(std::string_view eventType) const {
    const EventTable::value_type* entry = Find(eventType);
    // The returned handle shares the list, so a later add or remove under this name clones it
    // first.
    return entry ? entry->second : EventDelegate();
}

void MessageCenter::EndSession() {
    // A list marked 1 no longer matches session 2, so a change during the next broadcast copies
    // it.
    ++session_;
    // Cleared before the lists are freed: a listener's destructor that broadcasts may set it
    // again.
    sessionDirty_ = false;
    // Freeing a list destroys its listeners, whose functors may call the hub: take the lists out
    // of the hub's hands first.
    std::vector<EventDelegate> done;
    done.swap(retired_);
}

bool MessageCenter::HasListener(std::string_view eventType) const {
    // Erase drops an entry with its last listener, so finding one is enough.
    return Find(eventType) != nullptr;
}

BroadcastException MessageCenter::CreateBroadcastSignatureException(std::string_view eventType) const {
    return BroadcastException(fmt::format(
        "Broadcasting message {0} but listeners have a different signature than the broadcaster.", eventType));
}

void MessageCenter::ThrowAddMismatch(std::string_view eventType, const std::string& current,
                                     const std::string& offered) {
    throw ListenerException(fmt::format("Attempting to add listener with inconsistent signature for event type {0}. "
                                        "Current listeners have type {1} and listener being added has type {2}",
                                        eventType, current, offered));
}

void MessageCenter::ThrowRemoveWithoutListeners(std::string_view eventType) {
    throw ListenerException(
        fmt::format("Attempting to remove listener with for event type {0} but current listener is null.", eventType));
}

void MessageCenter::ThrowRemoveMismatch(std::string_view eventType, const std::string& current,
                                        const std::string& offered) {
    throw ListenerException(fmt::format("Attempting to remove listener with inconsistent signature for event type {0}. "
                                        "Current listeners have type {1} and listener being removed has type {2}",
                                        eventType, current, offered));
}

void MessageCenter::ThrowBroadcastMismatch(std::string_view eventType) const {
    throw CreateBroadcastSignatureException(eventType);
}

}  // namespace VexScripts::Events
