#pragma once
// CarRemoteMovement: makes other peers' copies of a car follow it. The owner streams the car's
// position, rotation and velocity through the car's network view; every other peer glides its
// copy towards where the car should be now, extrapolated from the last received state with
// the received velocity, measured on this peer's clock from the moment the state arrived.
//
// Stream: position (Vector3), rotation (Quaternion), velocity (Vector3), in this order. A state
// of another shape is dropped by the network view before this component reads it; a state
// holding non-finite numbers is dropped here; either way the copy keeps its last good state.

#include "engine/Component.h"
#include "engine/Math.h"
#include "roomservice/NetworkStreamObserver.h"

namespace vx::engine {
class Rigidbody;
}
namespace vx::room {
class NetworkView;
}

namespace Vexbrum {

class CarRemoteMovement : public vx::engine::Component, public vx::room::NetworkStreamObserver {
    VX_TYPE(CarRemoteMovement, vx::engine::Component)
public:
    // Fraction of the way to the target covered per second (the factor is 4 x the step).
    static constexpr float kFollowRate = 4.0f;

    vx::engine::Ref<vx::engine::Rigidbody> myRigidbody;
    vx::engine::Vector3 currentCarPosition{0};
    vx::engine::Quaternion currentCarRotation{1, 0, 0, 0};
    vx::engine::Vector3 currentCarVelocity{0};
    double updateTime = 0;  // this peer's game time when the last state arrived, seconds

    void Awake() override;
    void FixedUpdate() override;
    void OnSerializeView(vx::room::StreamBuffer& stream, const vx::room::MessageInfo& info) override;

    static void Describe(vx::engine::Describer<CarRemoteMovement>& d);

private:
    bool IsOwner() const;
    vx::engine::Ref<vx::room::NetworkView> view_;
};

}  // namespace Vexbrum
