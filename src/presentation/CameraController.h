#pragma once
// CameraController: what the match talks to about the camera. It points the follow rig at the
// local car, switches following off when that car dies (the camera stays where it is), and runs
// the screen shakes: a one-shot shake when the car's explosion or hit effect starts, and a steady
// shake for as long as the car boosts.
//
// Each occasion's shake is built on first use from the profile its trigger string names (the
// first profile with exactly that ID; for the boost, every such profile, the last one winning)
// and cached: the profile's values are copied in then, later edits do not reach it. A trigger
// that names no profile gives no shake (logged once per trigger) and is looked up again on the
// next occasion.

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace Vexbrum {

class FollowCameraRig;
class ScreenShakeController;

class CameraController : public vx::engine::Component {
    VX_TYPE(CameraController, vx::engine::Component)
public:
    // A cached occasion: empty until built.
    using ShakeAction = std::vector<std::function<void()>>;

    std::string carExplosionTrigger = "CarExplosion";
    std::string interactableExplosionTrigger = "InteractableHit";
    std::string boostShakeTrigger = "Boost";
    vx::engine::Ref<FollowCameraRig> cameraRig;               // set on the scene
    vx::engine::Ref<ScreenShakeController> screenShakeController;  // set on the scene

    ShakeAction OnCarExplosionShake;
    ShakeAction OnCarInteractableHitShake;
    ShakeAction OnCarBoostShake;

    void SetTarget(vx::engine::Transform* target);
    // Off leaves the camera where it is.
    void SetFollowStatus(bool follow);
    void CarExplosionShake();
    void InteractableHitShake();
    void BoostShakeStart();
    void BoostShakeStop();
    // Builds `action` from the first profile whose ID is `profileId` (nothing when none is).
    void SetCameraShakeTrigger(const std::string& profileId, ShakeAction& action);

    // Wires the local player's car to the camera: boost start/stop to the steady shake, the
    // car effects' explosion and hit events to the one-shot shakes, the rig's target to the car,
    // and the car's death to following off. The car keeps the listeners for its life; they do
    // nothing once this controller is gone.
    void WireLocalCar(vx::engine::GameObject* car);

    static void Describe(vx::engine::Describer<CameraController>& d);

private:
    void RunOneShot(const std::string& trigger, ShakeAction& action);
    bool WarnedOnce(const std::string& trigger);
    std::vector<std::string> warned_;
};

}  // namespace Vexbrum
