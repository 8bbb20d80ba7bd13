/*
 * Reads the player's input once per frame and passes it to CarMovement as a turn value or a boost.
 * Update first runs the installed pointer routine, touch or mouse, then the keyboard, so when both
 * steer in one frame the keys' value is written last. Steering works the same way for each device:
 * SetStartRotation marks the heading at the start, and later turn values are offsets from it. In
 * the touch routine three finger ids hold the state between frames, with -1 for a free slot.
 */
#include "car/CarInput.h"

#include <algorithm>
#include <cmath>

#include "car/CarMovement.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(CarInput)

void CarInput::Describe(Describer<CarInput>& d) {
    d.Requires("CarMovement");
    d.Field("inputKey", &CarInput::inputKey);
    d.Field("validSwipeUpInputDirectionRange", &CarInput::validSwipeUpInputDirectionRange).Range(-1, 1);
    d.Field("swipeUpMinimumConsistency", &CarInput::swipeUpMinimumConsistency).Min(0);
    d.Field("movement", &CarInput::movement);
    d.Field("genericTouchID", &CarInput::genericTouchID).InspectOnly();
    d.Field("movementTouchID", &CarInput::movementTouchID).InspectOnly();
    d.Field("boostTouchID", &CarInput::boostTouchID).InspectOnly();
    d.Field("currentSwipeUpConsistency", &CarInput::currentSwipeUpConsistency).InspectOnly();
}

void CarInput::Awake() {
    if (!movement) movement = GetComponent<CarMovement>();
    genericTouchID = movementTouchID = boostTouchID = -1;
    currentSwipeUpConsistency = 0;
    OnCheckInput = &CarInput::ProcessTouches;
}

void CarInput::Update() {
    if (OnCheckInput) (this->*OnCheckInput)();
    ProcessKeys();
}

void CarInput::ProcessKeys() {
    CarMovement* move = movement.Get();
    if (!move || EventSystem::focused()) return;
    // Opposite keys cancel to 0, which ends the key steering just as a release does.
    const int dir = ((Input::GetKey(Key::RightArrow) || Input::GetKey(Key::D)) ? 1 : 0) -
                    ((Input::GetKey(Key::LeftArrow) || Input::GetKey(Key::A)) ? 1 : 0);
    if (dir != 0) {
        // Only a new hold resets the reference heading. Going straight from one direction to the
        // other, without a frame at 0, keeps it and winds keyTurn back.
        if (!keySteering) {
            keySteering = true;
            keyTurn = 0;
            move->SetStartRotation();
        }
        // Scaled by frame time, so the pace does not depend on the frame rate: 0.4 s on the right
        // key gives 0.2, and the limit of 0.5 is reached after one second.
        keyTurn = std::clamp(keyTurn + dir * kKeyTurnRate * static_cast<float>(Time::deltaTime()), -0.5f, 0.5f);
        move->SetInputTurnMovement(keyTurn);
    } else {
        keySteering = false;  // the wanted heading stays, as after a finger lifts
    }
    if (Input::GetKeyDown(Key::UpArrow) || Input::GetKeyDown(Key::W)) move->Boost();
}

// Turn value from a horizontal position: a drag across the whole screen width asks for a full
// turn relative to the heading at the start of the drag (the movement clamps it).
void CarInput::SteerFrom(float screenX) {
    const int width = Screen::width();
    if (width <= 0 || !movement) return;
    // A drag that began at 0.3 of the width and is now at pixel 540 of 1080 gives 0.5 - 0.3 = 0.2.
    movement->SetInputTurnMovement(screenX / static_cast<float>(width) - startingMovementXPosition);
}

bool CarInput::IsUp(const Vector2& delta) const {
    const float len = glm::length(delta);
    if (!(len > 0.0f)) return false;  // no direction: never upwards
    const float y = delta.y / len;
    return validSwipeUpInputDirectionRange.x <= y && y <= validSwipeUpInputDirectionRange.y;
}

void CarInput::ProcessTouches() {
    CarMovement* move = movement.Get();
    const int count = Input::touchCount();
    for (int i = 0; i < count; ++i) {
        const Touch touch = Input::GetTouch(i);
        const int id = touch.fingerId;
        switch (touch.phase) {
        case TouchPhase::Began:
            if (!EventSystem::IsPointerOverGameObject(id)) genericTouchID = id;
            break;
        case TouchPhase::Moved: {
            if (id == movementTouchID) {
                SteerFrom(touch.position.x);
                break;
            }
            const bool up = IsUp(touch.deltaPosition);
            // The movement that classified the swipe is not counted here. With a minimum of 5 and
            // the counter at 0, five more upward movements raise it to 5 and the sixth boosts.
            if (id == boostTouchID) {
                if (!up) {
                    boostTouchID = -1;  // abandoned; the counter keeps its value
                } else if (currentSwipeUpConsistency < swipeUpMinimumConsistency) {
                    ++currentSwipeUpConsistency;
                } else {
                    // Freeing the slot before the finger lifts keeps the Ended case from boosting
                    // a second time for the same swipe.
                    boostTouchID = -1;
                    if (move) move->Boost();
                    currentSwipeUpConsistency = 0;
                }
            } else if (id == genericTouchID) {
                if (up) {
                    if (boostTouchID < 0 && id != movementTouchID) boostTouchID = id;
                } else if (movementTouchID < 0) {
                    movementTouchID = id;
                    const int width = Screen::width();
                    startingMovementXPosition = width > 0 ? touch.position.x / static_cast<float>(width) : 0.0f;
                    // The reference heading must be set before the first turn value, which is 0
                    // here because the finger is still at its starting position.
                    if (move) move->SetStartRotation();
                    SteerFrom(touch.position.x);
                }
                // Cleared even when the wanted slot was taken, so a second steering finger or
                // swipe is dropped rather than retried.
                genericTouchID = -1;
            }
            break;
        }
        case TouchPhase::Stationary:
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (id == movementTouchID) {
                movementTouchID = -1;  // the turn value stays: the car keeps its last heading
            } else if (id == boostTouchID) {
                boostTouchID = -1;
                if (move) move->Boost();
            }
            break;
        }
    }
}

int CarInput::PointerButton() const {
    if (inputKey == "Mouse1") return 1;
    if (inputKey == "Mouse2") return 2;
    return 0;  // "Mouse0", and the default for an empty or unknown name
}

void CarInput::ProcessMouseInput() {
    const int button = PointerButton();
    if (Input::GetMouseButtonDown(button) && !EventSystem::IsPointerOverGameObject(-1)) {
        const int width = Screen::width();
        startingMovementXPosition = width > 0 ? Input::mousePosition().x / static_cast<float>(width) : 0.0f;
        if (movement) movement->SetStartRotation();
        isInputDown = true;
    }
    // Release is tested first, so no further turn value is written on that frame and the last one
    // stands. On the frame of the press the offset is 0.
    if (Input::GetMouseButtonUp(button))
        isInputDown = false;
    else if (isInputDown)
        SteerFrom(Input::mousePosition().x);
}

}  // namespace Vexbrum
