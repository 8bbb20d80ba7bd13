#pragma once
// VexMessagingExtensions: one hub per scene object, for events that concern that object only
// (the contacts of one car or one pickup). A broadcast on one object reaches only the listeners
// registered on that same object.
//
// An object's hub is made the first time anything adds, removes or broadcasts on it, and is
// kept until the process ends, also after its object is destroyed (a destroyed object's
// components have removed their listeners by then, so the hub is empty).

#include <cstdint>
#include <string_view>
#include <utility>

#include "core/MessageCenter.h"

namespace vx::engine {
class GameObject;
}

namespace VexScripts::Events {

class VexMessagingExtensions {
public:
    VexMessagingExtensions() = delete;

    // The object's hub, made on first use. A null object is a programmer error (asserted); in a
    // release build it logs an error and gets a scratch hub shared by all such calls.
    static MessageCenter& GetMessageCenter(const vx::engine::GameObject* object);

    template <class F>
    static void AddEventListener(const vx::engine::GameObject* object, std::string_view eventType, F listener) {
        GetMessageCenter(object).AddListener(eventType, std::move(listener));
    }
    template <class F>
    static void RemoveEventListener(const vx::engine::GameObject* object, std::string_view eventType,
                                    const F& listener) {
        GetMessageCenter(object).RemoveListener(eventType, listener);
    }
    template <class... A>
    static void BroadcastEvent(const vx::engine::GameObject* object, std::string_view eventType, A&&... args) {
        GetMessageCenter(object).Broadcast(eventType, std::forward<A>(args)...);
    }
    template <class... A>
    static void BroadcastEvent(const vx::engine::GameObject* object, const EventName& eventType, A&&... args) {
        GetMessageCenter(object).Broadcast(eventType, std::forward<A>(args)...);
    }

    // Number of per-object hubs made so far (they are never removed).
    static std::size_t HubCount();
};

}  // namespace VexScripts::Events
