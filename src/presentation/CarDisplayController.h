#pragma once
// CarDisplayController: the small display that floats with a car: the driver's name, a health
// bar, a boost bar and score numbers that pop up and fade. It sits on a world-space Canvas child
// of the car and is driven by the car's own events, connected on the car template (health
// initialised / added / reduced, boost charge, nickname, points added).
//
// Each LateUpdate, after the camera rig has moved, it turns itself the way the camera looks (it
// looks at its position + the camera's forward, with the camera's up), so it is always seen
// face-on and upright. The camera is the object tagged "MainCamera", looked up when the display
// is created and again while there is none.
//
// The boost bar is hidden until the first boost value arrives, so the copies of other players'
// cars, which never report boost, show none. A maximum of 0 (or a value that is not a number)
// draws an empty bar. Popped numbers come from the pool on the display's object, at
// numberPopUpSpawnPosition (local to the pool's object) with the display's rotation, and go
// back to it numberPopUpDespawnTime seconds later, each after its own delay.

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace vx::engine {
class Image;
class Template;
class Text;
}  // namespace vx::engine

namespace vx::uikit {
class ObjectPool;
}

namespace Vexbrum {

class CarDisplayController : public vx::engine::Component {
    VX_TYPE(CarDisplayController, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::Text> playerName;
    vx::engine::Ref<vx::engine::Image> healthFillImage;
    vx::engine::Ref<vx::engine::Image> boostFillImage;
    vx::engine::Ref<vx::engine::GameObject> boostUIGO;
    std::shared_ptr<const vx::engine::Template> numberPopUpTemplate;
    vx::engine::Vector3 numberPopUpSpawnPosition{0};  // local to the pool's object
    float numberPopUpDespawnTime = 1;                 // seconds a number stays

    void OnHealthChanged(float current, float max);
    void OnBoostChanged(float current, float max);
    void OnPlayerNameSet(const std::string& name);
    void OnPopUpPlayerScore(int score);

    // Turns the display the way the camera looks (LateUpdate does it).
    void FaceCamera();
    vx::engine::Transform* CameraTransform() const { return cameraTransform_.Get(); }
    // The fraction a bar is filled to: current / max within 0..1; 0 when max is not above 0.
    static float Fraction(float current, float max);

    void Awake() override;
    void LateUpdate() override;

    static void Describe(vx::engine::Describer<CarDisplayController>& d);

private:
    void FindCamera();

    vx::engine::Ref<vx::uikit::ObjectPool> pool_;
    vx::engine::Ref<vx::engine::Transform> cameraTransform_;
    std::uint64_t lastCameraSearch_ = 0;  // frame of the last search that found none
};

}  // namespace Vexbrum
