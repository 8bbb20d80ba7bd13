#pragma once
// CarMovement: drives a car by physics on the peer that simulates it. Every physics step it
// pushes the car along `targetDirection` (there is no brake), turns it towards the heading the
// steering input asks for, and runs the timed boost. It counts the car's ground and garage
// contacts (from CarContact's events on the car's own hub) to decide when the car may move and
// when it has driven out of its spawn garage.
//
// Life of a car's movement: created (restricted: neither turns nor boosts, and cannot move
// without ground contact) -> released by the match manager (`bypassGroundContact` true: drives
// straight out) -> left the last garage contact (`restrictMovement` false, OnEventCarLeftGarage
// once, the upright constraints a second later, or as soon after as the car stands on the
// ground) -> free play. A car that lands on its roof or side never stands level, so it is
// righted after lying there a while (RightWhenOverturned), and then gets its constraints.

#include "car/CallbackList.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/physics/Collision.h"

namespace vx::engine {
class Rigidbody;
}

namespace Vexbrum {

class CarMovement : public vx::engine::Component {
    VX_TYPE(CarMovement, vx::engine::Component)
public:
    // The body's constraint bits once the car is out of its garage: stays on its plane
    // (position Y) and upright (rotation X and Z).
    static constexpr int kFreeDrivingConstraints = 84;
    // Seconds between leaving the garage and the constraints being applied.
    static constexpr double kConstraintDelay = 1.0;
    // What standing on the ground means (StandsOnGround): the lowest point of the car at most
    // kGroundGap above the ground and at most kGroundSink into it (m; a car at rest sinks a few
    // millimetres in, one that lands hard a few centimetres for a moment), its vertical speed
    // below kSettledVerticalSpeed (m/s), its up axis within kLevelDegrees of the vertical.
    static constexpr float kGroundGap = 0.001f;
    static constexpr float kGroundSink = 0.01f;
    static constexpr float kSettledVerticalSpeed = 0.05f;
    static constexpr float kLevelDegrees = 0.5f;
    // Righting a car that lies on its roof or side (RightWhenOverturned): its up axis more than
    // kOverturnedDegrees from the vertical, its speed below kRightingSpeed (m/s), both for
    // kRightingDelay seconds on end; it is then turned back to its heading and lifted so that
    // its lowest point is kRightingClearance (m) above where its lowest point lay. A crash that
    // tips a car for a moment, or a car tumbling through the air, is left alone.
    static constexpr float kOverturnedDegrees = 60.0f;
    static constexpr float kRightingSpeed = 0.5f;
    static constexpr double kRightingDelay = 1.5;
    static constexpr float kRightingClearance = 0.05f;

    // Whether `car` stands still and level on the ground (CarContact's groundLayer, else any
    // layer but its own) straight below it. The upright constraints hold the height and tilt a
    // car has when they come, for the rest of the match; a car caught dropping off its garage
    // floor, or lying on another car or a crate, would hang there without touching the ground:
    // no grip and, without ground contact, no drive. So they wait for this.
    static bool StandsOnGround(const vx::engine::GameObject& car);
    // Whether `car` is tipped more than kOverturnedDegrees: its wheels are off the ground, so it
    // neither drives nor steers.
    static bool IsOverturned(const vx::engine::GameObject& car);

    // Run every step by whatever drives the car on the peer that controls it (this component's
    // own step, or the autopilot's), `dt` seconds after the last call. Counts how long the car
    // has lain overturned and nearly still, and after kRightingDelay puts it back on its wheels:
    // rotation reduced to its heading, lifted just clear of what it lay on, velocities cleared.
    // It then drops onto its wheels, and the usual wait for the ground applies the upright
    // constraints. Returns whether it righted the car just now.
    bool RightWhenOverturned(double dt);

    // Settings (per car template).
    vx::engine::Vector2 rotationRange{0, 0};  // allowed turn value, degrees: x lowest, y highest
    float moveForce = 15;            // forward force each physics step, N
    float maxSpeed = 12;             // m/s; no force above it. Also the autopilot's speed
    float additionalBoostForce = 10; // N, added to moveForce while boosting
    float boostedMaxSpeed = 15;      // m/s, the cap while boosting
    float boostDuration = 3;         // seconds
    int maxBoostCharge = 100;        // a boost needs the full charge
    float turnSpeed = 5;             // turn rate factor
    float smooth = 0.75f;            // turn smoothing factor
    bool bypassGroundContact = false;  // set by the match manager; not editor data

    vx::engine::Event<float, float> onBoostChargeUpdated;  // (current, max), whenever the charge is set
    vx::engine::Event<bool> onSmokeStatus;                 // exhaust smoke: true when not boosting
    vx::engine::Event<bool> onBoostStatus;                 // boost visuals on/off

    // Raised once when the car has driven out of its garage, then cleared.
    CallbackList<> OnEventCarLeftGarage;
    CallbackList<> OnEventCarBoostStart;
    // Raised when a boost ends, when the values are reset, and when the component is disabled.
    CallbackList<> OnEventCarBoostStop;
    // Raised when an overturned car has just been put back on its wheels (RightWhenOverturned).
    CallbackList<> OnEventCarRighted;

    // Run-time state.
    vx::engine::Vector3 targetDirection{0, 0, 1};  // unit direction of the forward force
    float currentMaxSpeed = 0;       // the square of the current speed cap, (m/s)^2
    float currentMoveForce = 0;      // N
    float currentTurnMovement = 0;   // degrees, relative to startingRotation
    float startingRotation = 0;      // heading (degrees) when the steering touch started
    int currentBoostCharge = 0;
    int groundContactCount = 0;
    int garageContactCount = 0;
    bool hasAuthority = true;        // this peer simulates the car
    bool restrictMovement = true;    // neither turns nor boosts while true

    float Speed() const;  // m/s
    bool CanMove() const { return groundContactCount > 0 || bypassGroundContact; }
    bool InsideGarage() const { return garageContactCount > 0; }
    bool IsBoosting() const { return boosting_; }

    int CurrentBoostCharge() const { return currentBoostCharge; }
    // Stores the value capped at maxBoostCharge (no lower cap) and raises onBoostChargeUpdated.
    void SetCurrentBoostCharge(int value);
    void AddBoostCharge(int amount) { SetCurrentBoostCharge(currentBoostCharge + amount); }

    // Remembers the car's current heading as the base of steering.
    void SetStartRotation();
    // Turn value = fraction of the screen width x 360 degrees.
    void SetInputTurnMovement(float fraction) { currentTurnMovement = fraction * 360.0f; }
    // Starts a boost when the charge is full, no boost runs and the car is not held in its
    // garage; otherwise does nothing at all.
    void Boost();
    // Ends a boost: normal force and cap, boost visuals off.
    void ResetMovementValues();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    static void Describe(vx::engine::Describer<CarMovement>& d);

private:
    void OnGroundEnter(const vx::engine::Collision&);
    void OnGroundExit(const vx::engine::Collision&);
    void OnGarageEnter(const vx::engine::Collision&);
    void OnGarageExit(const vx::engine::Collision&);
    vx::engine::Routine BoostTimer(double seconds);
    vx::engine::Routine ApplyConstraintsLater();

    vx::engine::Ref<vx::engine::Rigidbody> body_;
    vx::engine::RoutineHandle boostTimer_;
    vx::engine::RoutineHandle uprightLater_;  // from leaving the garage until the constraints are on
    bool boosting_ = false;  // a boost started and ResetMovementValues has not run yet
    double overturnedFor_ = 0;  // seconds the car has lain overturned and nearly still
};

}  // namespace Vexbrum
