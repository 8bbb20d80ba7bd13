#include "core/VexMessagingExtensions.h"

#include <cassert>
#include <memory>
#include <unordered_map>

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace VexScripts::Events {
namespace {

// Keyed by the object's instance id rather than its address: ids are never reused, while a
// destroyed object's memory may be handed to a new object, which must not inherit the old
// object's hub. unique_ptr keeps each hub at a fixed address when the map grows.
std::unordered_map<std::uint64_t, std::unique_ptr<MessageCenter>>& MessageCenters() {
    static auto* const centers = new std::unordered_map<std::uint64_t, std::unique_ptr<MessageCenter>>();
    return *centers;
}

}  // namespace

MessageCenter& VexMessagingExtensions::GetMessageCenter(const vx::engine::GameObject* object) {
    assert(object && "per-object events need an object");
    if (!object) {
        static MessageCenter* const scratch = new MessageCenter();
        vx::engine::Debug::LogError("VexMessagingExtensions: event hub asked for a null object; using a scratch hub");
        return *scratch;
    }
    auto& hub = MessageCenters()[object->GetInstanceID()];
    if (!hub) hub = std::make_unique<MessageCenter>();
    return *hub;
}

std::size_t VexMessagingExtensions::HubCount() { return MessageCenters().size(); }

}  // namespace VexScripts::Events
