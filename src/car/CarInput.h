#pragma once
// CarInput: turns the player's touches into the car's two controls: steering by dragging a
// finger sideways and boost by swiping a finger upwards; one finger can steer while another
// swipes. It writes the steering value and calls Boost on the car's CarMovement; it never moves
// the car itself. Present on every car template, it only works on the car this peer drives:
// the controller removes it from other peers' copies and the autopilot disables it.
//
// A touch moves through: unclassified (genericTouchID) -> steering (movementTouchID), boost
// candidate (boostTouchID) or dropped, classified by its first movement; it leaves its slot
// when it ends. A touch that begins over an interface control is ignored for good. At most one
// steering touch and one boost candidate at a time.

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace Vexbrum {

class CarMovement;

class CarInput : public vx::engine::Component {
    VX_TYPE(CarInput, vx::engine::Component)
public:
    using InputRoutine = void (CarInput::*)();

    // Settings (per car template).
    std::string inputKey;  // pointer routine: the mouse button, "0" (left) to "2"
    // Closed range of the vertical component of the normalised finger movement that counts as
    // upwards.
    vx::engine::Vector2 validSwipeUpInputDirectionRange{0, 0};
    int swipeUpMinimumConsistency = 5;  // further upward movements before a long swipe fires
    vx::engine::Ref<CarMovement> movement;

    // Run-time state.
    float startingMovementXPosition = 0;  // fraction of the screen width where steering began
    int genericTouchID = -1;
    int movementTouchID = -1;
    int boostTouchID = -1;
    int currentSwipeUpConsistency = 0;
    bool isInputDown = false;
    // The routine run once per frame; the touch routine unless the pointer one is installed.
    InputRoutine OnCheckInput = &CarInput::ProcessTouches;

    void ProcessTouches();
    void ProcessMouseInput();
    void UseTouchInput() { OnCheckInput = &CarInput::ProcessTouches; }
    void UseMouseInput() { OnCheckInput = &CarInput::ProcessMouseInput; }

    void Awake() override;
    void Update() override;

    static void Describe(vx::engine::Describer<CarInput>& d);

private:
    void SteerFrom(float screenX);
    bool IsUp(const vx::engine::Vector2& delta) const;
    int PointerButton() const;
};

}  // namespace Vexbrum
