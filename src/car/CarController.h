#pragma once
// CarController: sets a new car up on each peer, when it is created (Awake): the owner sends
// the car's nickname to every peer (buffered, so late joiners show it too); a copy of another
// peer's car drops the components only the driving peer runs (CarInput, CarMovement,
// CarDamageInflictor, CarScorer), keeping health, knockback, contact classification, remote
// smoothing and presentation. Then it announces the car on the global hub
// ("EventOnCarInitialized"), and "EventOnCarDestroyed" when it is disabled (removed or
// deactivated). Each frame it runs OnDoUpdate when set (the autopilot sets it).

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

namespace vx::room {
class NetworkView;
}

namespace Vexbrum {

class CarController : public vx::engine::Component {
    VX_TYPE(CarController, vx::engine::Component)
public:
    static constexpr const char* kNoName = "NO NAME";

    vx::engine::Event<std::string> onSetPlayerNickname;  // drives the car's name display
    vx::engine::Ref<vx::room::NetworkView> view;
    std::function<void()> OnDoUpdate;                 // empty unless the autopilot runs
    vx::engine::Ref<vx::engine::Transform> targetTransform;  // the autopilot's chase target

    void InitializeCar();
    // Remote call "OnUpdateNicknameDisplay".
    void OnUpdateNicknameDisplay(const std::string& nickname);

    void Awake() override;
    void Update() override;
    void OnDisable() override;

    static void Describe(vx::engine::Describer<CarController>& d);

private:
    void DropOwnerOnlyComponents();
};

}  // namespace Vexbrum
