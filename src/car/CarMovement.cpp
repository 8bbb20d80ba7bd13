#include "car/CarMovement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "car/CarContact.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "roomservice/NetworkView.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(CarMovement)

void CarMovement::Describe(Describer<CarMovement>& d) {
    d.Requires("Rigidbody");
    d.Field("rotationRange", &CarMovement::rotationRange).Range(-180, 180);
    d.Field("moveForce", &CarMovement::moveForce).Min(0);
    d.Field("maxSpeed", &CarMovement::maxSpeed).Min(0);
    d.Field("additionalBoostForce", &CarMovement::additionalBoostForce).Min(0);
    d.Field("boostedMaxSpeed", &CarMovement::boostedMaxSpeed).Min(0);
    d.Field("boostDuration", &CarMovement::boostDuration).Min(0);
    d.Field("maxBoostCharge", &CarMovement::maxBoostCharge).Min(1);
    d.Field("turnSpeed", &CarMovement::turnSpeed).Min(0);
    d.Field("smooth", &CarMovement::smooth).Min(0);
    d.Field("onBoostChargeUpdated", &CarMovement::onBoostChargeUpdated);
    d.Field("onSmokeStatus", &CarMovement::onSmokeStatus);
    d.Field("onBoostStatus", &CarMovement::onBoostStatus);
    d.Field("bypassGroundContact", &CarMovement::bypassGroundContact).InspectOnly();
    d.Field("currentBoostCharge", &CarMovement::currentBoostCharge).InspectOnly();
    d.Field("currentTurnMovement", &CarMovement::currentTurnMovement).InspectOnly();
    d.Field("groundContactCount", &CarMovement::groundContactCount).InspectOnly();
    d.Field("garageContactCount", &CarMovement::garageContactCount).InspectOnly();
    d.Field("restrictMovement", &CarMovement::restrictMovement).InspectOnly();
    d.Method("Boost", &CarMovement::Boost);
    d.Method("AddBoostCharge", &CarMovement::AddBoostCharge);
}

float CarMovement::Speed() const {
    Rigidbody* rb = body_.Get();
    return rb ? glm::length(rb->velocity()) : 0.0f;
}

void CarMovement::SetCurrentBoostCharge(int value) {
    currentBoostCharge = std::min(value, maxBoostCharge);
    onBoostChargeUpdated.Invoke(static_cast<float>(currentBoostCharge), static_cast<float>(maxBoostCharge));
}

void CarMovement::SetStartRotation() { startingRotation = math::Heading(transform().rotation()); }

void CarMovement::Awake() {
    body_ = GetComponent<Rigidbody>();
    targetDirection = transform().forward();
    currentMaxSpeed = maxSpeed * maxSpeed;
    currentMoveForce = moveForce;
    currentBoostCharge = maxBoostCharge;
    // Networked objects are activated (and so awoken) once their view knows its owner.
    const auto* view = GetComponent<vx::room::NetworkView>();
    hasAuthority = !view || view->IsMine();
}

// The charge starts full; reported once the displays bound to the event are awake too.
void CarMovement::Start() { SetCurrentBoostCharge(maxBoostCharge); }

void CarMovement::OnEnable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactGroundEnter,
                                             Callback<Collision>(this, &CarMovement::OnGroundEnter));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactGroundExit,
                                             Callback<Collision>(this, &CarMovement::OnGroundExit));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactGarageEnter,
                                             Callback<Collision>(this, &CarMovement::OnGarageEnter));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactGarageExit,
                                             Callback<Collision>(this, &CarMovement::OnGarageExit));
}

void CarMovement::OnDisable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactGroundEnter,
                                                Callback<Collision>(this, &CarMovement::OnGroundEnter));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactGroundExit,
                                                Callback<Collision>(this, &CarMovement::OnGroundExit));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactGarageEnter,
                                                Callback<Collision>(this, &CarMovement::OnGarageEnter));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactGarageExit,
                                                Callback<Collision>(this, &CarMovement::OnGarageExit));
    // The engine has already ended this component's routines, the boost timer among them. A
    // boost whose timer can no longer fire is finished here, or the car would stay boosted and
    // refuse every later boost once enabled again; ResetMovementValues raises the stop.
    if (boosting_)
        ResetMovementValues();
    else
        OnEventCarBoostStop.Invoke();
}

void CarMovement::FixedUpdate() {
    if (!hasAuthority) return;
    Rigidbody* rb = body_.Get();
    if (!rb) return;
    // A car on its roof or side touches the ground with its body, not its wheels: it gets
    // righted after a while, and until then neither drives nor steers.
    RightWhenOverturned(Time::deltaTime());
    if (!CanMove() || IsOverturned(gameObject())) return;

    const Vector3 v = rb->velocity();
    if (glm::dot(v, v) < currentMaxSpeed) rb->AddForce(targetDirection * currentMoveForce, ForceMode::Force);

    if (currentTurnMovement == 0.0f || restrictMovement) return;
    if (currentTurnMovement > rotationRange.y)
        currentTurnMovement = rotationRange.y;
    else if (currentTurnMovement < rotationRange.x)
        currentTurnMovement = rotationRange.x;

    const Quaternion current = transform().rotation();
    const Vector3 euler = math::EulerAngles(current);
    const Quaternion target = math::Euler(euler.x, startingRotation + currentTurnMovement, euler.z);
    targetDirection = glm::normalize(target * math::Forward);
    const float t = std::clamp(smooth * turnSpeed * static_cast<float>(Time::deltaTime()), 0.0f, 1.0f);
    const Quaternion next = glm::normalize(glm::slerp(current, target, t));
    rb->SetRotation(next);  // the body and the transform together
    // The turn decides the heading: a spin the body picked up from contacts would never turn it
    // (the next step sets the rotation again), yet the solver would still see the car's corners
    // swinging at that speed, and a corner it thinks is swinging away from a wall is not held by it.
    rb->SetAngularVelocity(Vector3(0));
}

void CarMovement::Boost() {
    if (currentBoostCharge < maxBoostCharge || boosting_ || restrictMovement) return;
    OnEventCarBoostStart.Invoke();
    onSmokeStatus.Invoke(false);
    onBoostStatus.Invoke(true);
    currentMaxSpeed = boostedMaxSpeed * boostedMaxSpeed;
    currentMoveForce = moveForce + additionalBoostForce;
    SetCurrentBoostCharge(0);
    boosting_ = true;
    boostTimer_ = StartRoutine(BoostTimer(boostDuration));
}

void CarMovement::ResetMovementValues() {
    OnEventCarBoostStop.Invoke();
    currentMaxSpeed = maxSpeed * maxSpeed;
    currentMoveForce = moveForce;
    onBoostStatus.Invoke(false);
    onSmokeStatus.Invoke(true);
    boostTimer_.Clear();
    boosting_ = false;
}

Routine CarMovement::BoostTimer(double seconds) {
    co_await Wait::Seconds(seconds);
    ResetMovementValues();
}

void CarMovement::OnGroundEnter(const Collision&) { ++groundContactCount; }
void CarMovement::OnGroundExit(const Collision&) { --groundContactCount; }
void CarMovement::OnGarageEnter(const Collision&) { ++garageContactCount; }

void CarMovement::OnGarageExit(const Collision&) {
    --garageContactCount;
    if (garageContactCount > 0) {
        restrictMovement = bypassGroundContact;
        if (restrictMovement) return;
    } else {
        restrictMovement = false;
    }
    if (OnEventCarLeftGarage.HasListeners()) {
        // Cleared before the call, so a listener that re-enters cannot make it fire twice.
        const CallbackList<> once = OnEventCarLeftGarage;
        OnEventCarLeftGarage.Clear();
        once.Invoke();
    }
    // One pending application at a time: touching a garage wall again on the way out must not
    // pile up waits.
    if (garageContactCount <= 0 && !uprightLater_.IsRunning()) uprightLater_ = StartRoutine(ApplyConstraintsLater());
}

Routine CarMovement::ApplyConstraintsLater() {
    co_await Wait::Seconds(kConstraintDelay);
    Wait::Until grounded([this] { return StandsOnGround(gameObject()); });
    co_await grounded;
    if (Rigidbody* rb = body_.Get()) rb->constraints = kFreeDrivingConstraints;
}

bool CarMovement::IsOverturned(const GameObject& car) {
    const Rigidbody* rb = car.GetComponent<Rigidbody>();
    const Quaternion q = rb ? rb->rotation() : car.transform().rotation();
    return (q * math::Up).y < std::cos(glm::radians(kOverturnedDegrees));
}

namespace {
// The lowest point of the car's own solid colliders, or +infinity without any.
float Bottom(const GameObject& car, const Rigidbody* rb) {
    float bottom = std::numeric_limits<float>::infinity();
    for (const Collider* c : car.GetComponentsInChildren<Collider>())
        if (c->IsEnabled() && !c->isTrigger && c->attachedRigidbody() == rb) bottom = std::min(bottom, c->bounds().min().y);
    return bottom;
}
}  // namespace

bool CarMovement::RightWhenOverturned(double dt) {
    Rigidbody* rb = body_.Get();
    if (!rb || rb->isKinematic) {
        overturnedFor_ = 0;
        return false;
    }
    if (!IsOverturned(gameObject()) || glm::length(rb->velocity()) >= kRightingSpeed) {
        overturnedFor_ = 0;
        return false;
    }
    overturnedFor_ += dt;
    if (overturnedFor_ < kRightingDelay) return false;
    overturnedFor_ = 0;

    // The heading is the way its length points; a car stood on its nose or tail heads the way
    // its roof faces.
    const Quaternion q = rb->rotation();
    Vector3 along = q * math::Forward;
    along.y = 0;
    if (glm::length(along) < 0.1f) {
        along = q * math::Up;
        along.y = 0;
    }
    const float heading = glm::length(along) > 1e-4f ? glm::degrees(std::atan2(along.x, along.z)) : 0.0f;
    const float before = Bottom(gameObject(), rb);
    rb->SetRotation(math::Euler(0, heading, 0));
    const float after = Bottom(gameObject(), rb);
    if (std::isfinite(before) && std::isfinite(after)) {
        Vector3 p = rb->position();
        p.y += before + kRightingClearance - after;
        rb->SetPosition(p);
    }
    rb->SetVelocity(Vector3(0));
    rb->SetAngularVelocity(Vector3(0));
    targetDirection = glm::normalize(math::Euler(0, heading, 0) * math::Forward);
    OnEventCarRighted.Invoke();
    return true;
}

bool CarMovement::StandsOnGround(const GameObject& car) {
    const Rigidbody* rb = car.GetComponent<Rigidbody>();
    if (!rb) return false;
    if (std::abs(rb->velocity().y) >= kSettledVerticalSpeed) return false;
    if ((rb->rotation() * math::Up).y < std::cos(glm::radians(kLevelDegrees))) return false;
    const float bottom = Bottom(car, rb);
    if (!std::isfinite(bottom)) return false;
    const CarContact* contact = car.GetComponent<CarContact>();
    const std::uint32_t ground = contact && contact->groundLayer != 0
                                     ? contact->groundLayer
                                     : Physics::DefaultRaycastLayers & ~(1u << static_cast<unsigned>(car.layer));
    // From inside the car (its own layer is not ground) straight down.
    constexpr float kAbove = 0.5f;
    Vector3 from = rb->position();
    from.y = bottom + kAbove;
    RaycastHit hit;
    if (!Physics::Raycast(from, -math::Up, &hit, kAbove + kGroundSink, ground)) return false;
    const float gap = bottom - hit.point.y;
    return gap <= kGroundGap && gap >= -kGroundSink;
}

}  // namespace Vexbrum
