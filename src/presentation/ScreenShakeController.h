#pragma once
// ScreenShakeController: shakes the view by moving its own object (the camera's shake object, a
// child of the camera rig) to random offsets around its rest position.
//
// Two shakes can run at once, both moving the same object: a one-shot shake of a set duration
// (hits, explosions; a new one restarts it from its full duration) and a steady shake (a boost;
// 999 seconds, every frame, until stopped). Each offset is a random point inside the unit
// sphere times the amount: its x and y replace the rest position's, z stays at rest. Whichever
// shake ends first puts the object back at rest; the other moves it again on its next offset.
// Ending any shake also forgets the one-shot's handle, so a one-shot still running then is no
// longer stopped by the next StartScreenShake (it runs out by itself).
//
// Offsets are set at the end of the frame, after the rig has moved for that frame; the first
// comes on the first frame after more than `interval` seconds (with interval 0: the second
// frame). Disabling the component ends both shakes and puts the object back at rest.

#include <random>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "presentation/ScreenShakeProfile.h"

namespace Vexbrum {

class ScreenShakeController : public vx::engine::Component {
    VX_TYPE(ScreenShakeController, vx::engine::Component)
public:
    // Seconds a steady shake lasts unless it is stopped before.
    static constexpr float kContinuousDuration = 999;

    std::vector<ScreenShakeProfile> profiles;  // set on the scene
    vx::engine::Transform* myTransform = nullptr;
    vx::engine::Vector3 originalPosition{0};   // the rest position: the local position at creation

    // One-shot shake; a running one is stopped first and the view put back at rest.
    void StartScreenShake(float duration, float amount, float interval);
    void StopScreenShake();
    // Steady shake every frame; a running steady shake is replaced.
    void StartContinuousShake(float amount);
    void StopContinousShake();
    // The shake routine itself (not started).
    vx::engine::Routine Shake(float duration, float amount, float interval);
    // Back to the rest position; forgets the one-shot shake's handle.
    void ClearShake();

    // Any shake routine running, remembered or forgotten.
    bool IsShaking() const { return running_ > 0; }
    bool IsContinuousShaking() const { return continuous_.IsRunning(); }

    void Awake() override;
    void OnDisable() override;

    static void Describe(vx::engine::Describer<ScreenShakeController>& d);

private:
    vx::engine::Vector3 RandomInsideUnitSphere();

    vx::engine::RoutineHandle oneShot_;
    vx::engine::RoutineHandle continuous_;
    std::mt19937 rng_{std::random_device{}()};
    int running_ = 0;  // shake routines alive
};

}  // namespace Vexbrum
