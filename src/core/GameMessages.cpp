/*
 * Keeps the event names in one compile-time array and hands out a view of it.
 */
#include "core/GameMessages.h"

#include <array>

namespace VexScripts::Events {

std::span<const std::string_view> GameMessages::All() {
    // Static storage keeps the returned span valid after the call. The size is written out: a 21st
    // name fails to compile until it is raised, while removing a name without lowering it leaves
    // an empty view at the end.
    static constexpr std::array<std::string_view, 20> kAll = {
        EventOnCarContactGroundEnter,       EventOnCarContactGroundExit,
        EventOnCarContactGarageEnter,       EventOnCarContactGarageExit,
        EventOnCarContactInteractableEnter, EventOnCarContactInteractableExit,
        EventOnCarTriggerInteractableEnter, EventOnCarTriggerInteractableExit,
        EventOnCarContactPlayerEnter,       EventOnCarContactPlayerExit,
        EventOnInteractableContactCarEnter, EventOnInteractableContactCarExit,
        EventOnInteractableTriggerCarEnter, EventOnInteractableTriggerCarExit,
        EventOnCoinsUpdated,                EventOnCarInitialized,
        EventOnCarDestroyed,                EventOnAIAdded,
        EventOnAIScoreUpdated,              EventOnAIRemoved,
    };
    return kAll;
}

}  // namespace VexScripts::Events
