#pragma once
// ComponentExtensions: a component finding, adding or timing things on its own scene object.
//
// A timer started by ExecuteOnTimer is a routine owned by the calling component: stopping the
// handle, or disabling or destroying that component before the time is up, drops it and the
// callback never runs.

#include <functional>

#include "core/TypeNames.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Routine.h"

namespace VexScripts::ComponentExtensions {

// Fills an empty field with the T on the caller's object. A field already set is left alone
// (no lookup). With no T there the error "<object> is missing component <T>" is logged and
// the field stays empty.
template <class T>
void InitializeComponentVar(const vx::engine::Component& self, T*& field) {
    if (field) return;
    field = self.GetComponent<T>();
    if (!field)
        vx::engine::Debug::LogError(self.gameObject().GetName() + " is missing component " + ShortClassName<T>());
}

template <class T>
void InitializeComponentVar(const vx::engine::Component& self, vx::engine::Ref<T>& field) {
    if (field) return;
    T* found = nullptr;
    InitializeComponentVar(self, found);
    field.Reset(found);
}

// The T on the caller's object, added when there is none.
template <class T>
T* AddOrGetComponent(const vx::engine::Component& self) {
    if (T* t = self.GetComponent<T>()) return t;
    return self.AddComponent<T>();
}

// Waits `duration` seconds of game time, then calls `onComplete` (may be empty). Not started.
vx::engine::Routine StartCooldown(float duration, std::function<void()> onComplete);

// Starts StartCooldown on `self`; the handle stops it.
vx::engine::RoutineHandle ExecuteOnTimer(vx::engine::Component& self, float duration,
                                         std::function<void()> onComplete);

}  // namespace VexScripts::ComponentExtensions
