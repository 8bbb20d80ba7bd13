/*
 * Links a component's enabled state to the World's callbacks and its lifetime to its routines.
 * StartRoutine wraps a coroutine in a shared RoutineState, records it in routines_ and lets the
 * World schedule and resume it.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace vx::engine {

VX_REGISTER(Component)

Component::Component() = default;

Component::~Component() {
    // Handles share these states and may outlive the component, so each must stop reading as
    // running and drop its pointer back.
    for (auto& s : routines_) {
        if (s->status == RoutineStatus::Running) s->status = RoutineStatus::Stopped;
        s->DestroyFrames();
        s->owner = nullptr;
    }
}

Transform& Component::transform() const { return gameObject_->transform(); }

const std::string& Component::GetName() const { return gameObject_->GetName(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    World& w = World::Current();
    if (enabled) {
        // On an inactive object only the flag changes.
        if (gameObject_->activeInHierarchy()) w.ActivateComponent(this);
    } else {
        w.DeactivateComponent(this);
    }
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyQueued_ && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!routine.Valid()) return {};
    // Awake may start routines: the object is active and the component enabled, OnEnable follows.
    if (!IsActiveAndEnabled()) {
        Debug::LogError("Routine couldn't be started because the game object '" + GetName() +
                        "' or its component " + GetType().name + " is inactive");
        return {};
    }
    // Finished routines are dropped here, which keeps the list from growing with each start.
    std::erase_if(routines_, [](const auto& s) { return s->status != RoutineStatus::Running; });
    auto s = std::make_shared<RoutineState>();
    s->owner = this;
    s->root = routine.Release();
    s->root.promise().state = s.get();
    s->leaf = s->root;
    routines_.push_back(s);
    World& w = World::Current();
    w.ScheduleRoutine(s);
    // Runs to the first wait before returning: a routine that never waits is already finished when
    // the caller gets its handle.
    w.ResumeRoutine(s);
    return RoutineHandle(s);
}

void Component::StopRoutine(RoutineHandle& handle) { handle.Stop(); }

void Component::StopAllRoutines() {
    // Moved out first, so a stop that changes routines_ cannot upset this walk.
    auto list = std::move(routines_);
    routines_.clear();
    for (auto& s : list) RoutineHandle(s).Stop();
}

}  // namespace vx::engine
