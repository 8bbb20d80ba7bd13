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
//
// On a desktop the arrow keys or A/D steer too (held, they turn the wanted heading steadily
// from where it was when the key went down, like a finger dragged at an even pace) and Up or W
// boosts, unless a text field has the keyboard.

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
    bool keySteering = false;  // a steering key is held
    float keyTurn = 0;         // the keys' turn value, as a fraction of a full turn
    static constexpr float kKeyTurnRate = 0.5f;  // fraction of a full turn per second held
    // The routine run once per frame; the touch routine unless the pointer one is installed.
    InputRoutine OnCheckInput = &CarInput::ProcessTouches;

    void ProcessTouches();
    void ProcessMouseInput();
    void ProcessKeys();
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
