/*
 * Runs a callback after a delay, as a routine that ExecuteOnTimer starts on the given component.
 */
#include "core/ComponentExtensions.h"

namespace VexScripts::ComponentExtensions {

vx::engine::Routine StartCooldown(float duration, std::function<void()> onComplete) {
    co_await vx::engine::Wait::Seconds(duration);
    // Calling an empty std::function would throw std::bad_function_call.
    if (onComplete) onComplete();
}

vx::engine::RoutineHandle ExecuteOnTimer(vx::engine::Component& self, float duration,
                                         std::function<void()> onComplete) {
    return self.StartRoutine(StartCooldown(duration, std::move(onComplete)));
}

}  // namespace VexScripts::ComponentExtensions
