/*
 * Runs shakes as routines that write random local offsets around the position recorded in Awake.
 * The two start methods each keep a handle to their own Shake routine, which waits for the end of
 * each frame, counts its time down and finishes through ClearShake. Both kinds share one transform
 * and one rest position.
 */
#include "presentation/ScreenShakeController.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(ScreenShakeController)

void ScreenShakeController::Describe(Describer<ScreenShakeController>& d) {
    d.Field("profiles", &ScreenShakeController::profiles);
    d.Field("originalPosition", &ScreenShakeController::originalPosition).InspectOnly();
    d.Method("StopScreenShake", &ScreenShakeController::StopScreenShake);
    d.Method("StartContinuousShake", &ScreenShakeController::StartContinuousShake);
    d.Method("StopContinousShake", &ScreenShakeController::StopContinousShake);
}

void ScreenShakeController::Awake() {
    myTransform = &transform();
    originalPosition = myTransform->localPosition;
}

void ScreenShakeController::OnDisable() {
    // The engine has stopped both routines already; only the pose is left to mend.
    oneShot_.Clear();
    continuous_.Clear();
    if (myTransform) myTransform->localPosition = originalPosition;
}

Vector3 ScreenShakeController::RandomInsideUnitSphere() {
    std::uniform_real_distribution<float> unit(-1, 1);
    while (true) {
        const Vector3 p{unit(rng_), unit(rng_), unit(rng_)};
        // Rejection sampling: points of the cube outside the sphere are drawn again, which keeps
        // the distribution uniform. About 52% of the draws pass, so two tries are typical.
        if (glm::dot(p, p) <= 1) return p;
    }
}

void ScreenShakeController::StartScreenShake(float duration, float amount, float interval) {
    if (oneShot_) {
        oneShot_.Stop();
        ClearShake();
    }
    // Stored only after ClearShake has run, because that empties oneShot_ and would forget the
    // shake just started.
    oneShot_ = StartRoutine(Shake(duration, amount, interval));
}

void ScreenShakeController::StopScreenShake() {
    oneShot_.Stop();
    ClearShake();
}

void ScreenShakeController::StartContinuousShake(float amount) {
    StopContinousShake();
    continuous_ = StartRoutine(Shake(kContinuousDuration, amount, 0));
}

void ScreenShakeController::StopContinousShake() {
    if (continuous_) {
        continuous_.Stop();
        continuous_.Clear();
    }
    ClearShake();
}

Routine ScreenShakeController::Shake(float duration, float amount, float interval) {
    // Counts this routine while its frame lives: a stop destroys the frame, and the guard with it.
    struct Alive {
        int& n;
        explicit Alive(int& c) : n(c) { ++n; }
        ~Alive() { --n; }
    } alive(running_);
    double remaining = duration;
    double sinceLast = 0;
    const Wait::EndOfFrame endOfFrame;
    while (remaining > 0) {
        // The comparison is strict and sinceLast starts at 0, so the first pass sets no offset.
        // With interval 0.1 and frames of 0.04 s the sums are 0.04, 0.08 and 0.12, so an offset
        // comes every third frame.
        if (sinceLast > interval) {
            const Vector3 p = RandomInsideUnitSphere() * amount;
            myTransform->localPosition = Vector3{p.x, p.y, originalPosition.z};
            sinceLast = 0;
        }
        co_await endOfFrame;
        const double dt = Time::deltaTime();
        sinceLast += dt;
        remaining -= dt;
    }
    ClearShake();
}

void ScreenShakeController::ClearShake() {
    if (myTransform) myTransform->localPosition = originalPosition;
    oneShot_.Clear();
}

}  // namespace Vexbrum
