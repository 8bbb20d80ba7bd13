#pragma once
// GameMessages: the event names the game's components use on the hubs. Each constant's value
// is its own name. Scope and arguments of each (the car's or pickup's own hub, or the global
// one) are noted beside it; a contact record is the physics contact, an "other collider" the
// collider entering or leaving a trigger volume.

#include <span>
#include <string_view>

#include "core/EventName.h"

namespace VexScripts::Events {

// Spells the value from the name, so the two cannot drift apart. Interned: the hubs recognise
// these names by address (see EventName).
#define VX_GAME_MESSAGE(name) static constexpr EventName name{#name}

struct GameMessages {
    // On the car's object; contact record. CarContact -> CarMovement.
    VX_GAME_MESSAGE(EventOnCarContactGroundEnter);
    VX_GAME_MESSAGE(EventOnCarContactGroundExit);
    VX_GAME_MESSAGE(EventOnCarContactGarageEnter);
    VX_GAME_MESSAGE(EventOnCarContactGarageExit);
    // On the car's object; contact record. CarContact -> CarKnockback, CarVFX.
    VX_GAME_MESSAGE(EventOnCarContactInteractableEnter);
    VX_GAME_MESSAGE(EventOnCarContactInteractableExit);
    // On the car's object; other collider. CarContact -> CarVFX.
    VX_GAME_MESSAGE(EventOnCarTriggerInteractableEnter);
    VX_GAME_MESSAGE(EventOnCarTriggerInteractableExit);
    // On the car's object; contact record. CarContact -> CarDamageInflictor, CarKnockback.
    VX_GAME_MESSAGE(EventOnCarContactPlayerEnter);
    VX_GAME_MESSAGE(EventOnCarContactPlayerExit);
    // On the pickup's object; contact record. InteractableContact -> InteractableObject, InteractableEffect.
    VX_GAME_MESSAGE(EventOnInteractableContactCarEnter);
    VX_GAME_MESSAGE(EventOnInteractableContactCarExit);
    // On the pickup's object; other collider. InteractableContact -> InteractableObject,
    // InteractableEffect, ConsumableObject.
    VX_GAME_MESSAGE(EventOnInteractableTriggerCarEnter);
    VX_GAME_MESSAGE(EventOnInteractableTriggerCarExit);
    // Global; int change of the coin balance (negative for a spend). Shop views -> ShopCoinDisplay.
    VX_GAME_MESSAGE(EventOnCoinsUpdated);
    // Global; the car's GameObject*. CarController -> GameManager.
    VX_GAME_MESSAGE(EventOnCarInitialized);
    VX_GAME_MESSAGE(EventOnCarDestroyed);
    // Global; int view id, std::string nickname. CarController -> GameManager.
    VX_GAME_MESSAGE(EventOnAIAdded);
    // Global; int view id, int score. CarController -> GameManager.
    VX_GAME_MESSAGE(EventOnAIScoreUpdated);
    // Global; int view id. CarController -> GameManager.
    VX_GAME_MESSAGE(EventOnAIRemoved);

    // Every name above, for tools that list or check them.
    static std::span<const std::string_view> All();
};

#undef VX_GAME_MESSAGE

}  // namespace VexScripts::Events
