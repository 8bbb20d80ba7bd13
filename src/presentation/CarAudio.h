#pragma once
// CarAudio: the car's sounds. An engine hum whose pitch follows the car's speed, and one-shot
// effects for a boost, a hit taken, the explosion and a pickup run into or through. Every sound
// fades with the car's distance from the camera: full up to fullVolumeDistance, silent from
// hearingDistance on. Headless there is no output and nothing sounds.
//
// Listens, while enabled, on the car's own hub to the pickup contact and trigger events, to the
// car health's OnDeath and health-reduced event (a hit: at most one per hitInterval, since a
// requester hears the predicted value and then the applied one), and, from Start, to the boost
// start of the car's movement (only the driving peer's copy has one).

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace vx::engine {
class Collider;
struct Collision;
}  // namespace vx::engine

namespace Vexbrum {

class CarHealth;
class CarMovement;

class CarAudio : public vx::engine::Component {
    VX_TYPE(CarAudio, vx::engine::Component)
public:
    std::string engineSound = "engine";
    std::string boostSound = "boost";
    std::string hitSound = "hit";
    std::string explosionSound = "explosion";
    std::string pickupSound = "pickup";
    float engineVolume = 0.3f;
    float engineIdlePitch = 0.7f;  // at a standstill
    float engineTopPitch = 1.7f;   // at engineTopSpeed and above
    float engineTopSpeed = 15;     // m/s
    float fullVolumeDistance = 10; // metres from the camera
    float hearingDistance = 45;    // metres
    float hitInterval = 0.15f;     // seconds

    // 0..1: how loud a sound of this car is from where the camera stands (1 with no camera).
    float DistanceVolume() const;
    float EnginePitchFor(float speed) const;
    std::uint32_t engineLoop() const { return engineLoop_; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Describe(vx::engine::Describer<CarAudio>& d);

private:
    void Play(const std::string& sound) const;
    void OnPickupContact(const vx::engine::Collision&);
    void OnPickupTrigger(vx::engine::Collider*);
    void OnPickupExit(const vx::engine::Collision&) {}
    void OnPickupTriggerExit(vx::engine::Collider*) {}
    void OnDeath();
    void OnBoostStart();
    void OnHealthReduced(float current, float max);

    vx::engine::Ref<CarHealth> health_;
    vx::engine::Ref<CarMovement> movement_;
    int reducedListener_ = 0;
    double lastHit_ = -1e9;
    std::uint32_t engineLoop_ = 0;
    vx::engine::Vector3 lastPosition_{0};
    float speed_ = 0;  // smoothed, m/s
};

}  // namespace Vexbrum
