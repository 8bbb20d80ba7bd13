/*
 * Carries a car's pose and velocity from its owner to the other peers through one stream callback
 * that either writes or reads. Reading only stores the newest state with its arrival time; the
 * physics step then moves the transform part of the way towards the pose extrapolated from it. The
 * owner's copy skips that step.
 */
#include "car/CarRemoteMovement.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"
#include "roomservice/NetworkView.h"

namespace Vexbrum {

using namespace vx::engine;
using vx::room::MessageInfo;
using vx::room::NetworkView;
using vx::room::StreamBuffer;

VX_REGISTER(CarRemoteMovement)

void CarRemoteMovement::Describe(Describer<CarRemoteMovement>& d) {
    d.Requires("Rigidbody");
    d.Requires("NetworkView");
    d.Field("myRigidbody", &CarRemoteMovement::myRigidbody);
    d.Field("currentCarPosition", &CarRemoteMovement::currentCarPosition).InspectOnly();
    d.Field("currentCarVelocity", &CarRemoteMovement::currentCarVelocity).InspectOnly();
}

namespace {
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
}  // namespace

// Until the first state arrives the copy holds the pose it was made with.
void CarRemoteMovement::Awake() {
    if (!myRigidbody) myRigidbody = GetComponent<Rigidbody>();
    view_ = GetComponent<NetworkView>();
    currentCarPosition = transform().position();
    currentCarRotation = transform().rotation();
    // A networked object is awoken once its view knows its owner. A copy of another peer's
    // car is kinematic: moved only by this component, it pushes others without being pushed.
    if (!IsOwner())
        if (Rigidbody* rb = myRigidbody.Get()) rb->isKinematic = true;
}

// A car without a network view counts as owned, so it is neither made kinematic nor moved here.
bool CarRemoteMovement::IsOwner() const {
    const NetworkView* view = view_.Get();
    return !view || view->IsMine();
}

void CarRemoteMovement::FixedUpdate() {
    if (IsOwner()) return;
    const float dt = static_cast<float>(Time::deltaTime());
    // A state 0.1 s old with a velocity of 10 m/s puts the target 1 m past the received position.
    const Vector3 target =
        currentCarPosition + currentCarVelocity * static_cast<float>(Time::time() - updateTime);
    // With a 0.02 s step t is 0.08, so each step closes 8% of the gap. Steps longer than 0.25 s
    // need the cap: a larger t would overshoot, and glm::lerp on quaternions accepts only 0 to 1.
    const float t = std::fmin(kFollowRate * dt, 1.0f);
    Transform& tr = transform();
    tr.SetPosition(glm::mix(tr.position(), target, t));
    // Along the shorter arc: q and -q are the same rotation.
    const Quaternion from = tr.rotation();
    const Quaternion to = glm::dot(from, currentCarRotation) < 0 ? -currentCarRotation : currentCarRotation;
    tr.SetRotation(glm::normalize(glm::lerp(from, to, t)));
}

void CarRemoteMovement::OnSerializeView(StreamBuffer& stream, const MessageInfo&) {
    if (stream.IsWriting()) {
        Vector3 position = transform().position();
        Quaternion rotation = transform().rotation();
        Rigidbody* rb = myRigidbody.Get();
        Vector3 velocity = rb ? rb->velocity() : Vector3(0);
        stream.Serialize(position);
        stream.Serialize(rotation);
        stream.Serialize(velocity);
        return;
    }
    // Read into locals first, so a rejected state leaves the stored one whole.
    Vector3 position = currentCarPosition, velocity = currentCarVelocity;
    Quaternion rotation = currentCarRotation;
    stream.Serialize(position);
    stream.Serialize(rotation);
    stream.Serialize(velocity);
    // A rotation of almost zero length is refused too, because normalizing it below would divide
    // by nearly nothing.
    if (stream.Failed() || !Finite(position) || !Finite(rotation) || !Finite(velocity) ||
        glm::dot(rotation, rotation) < 1e-6f) {
        Debug::LogWarning(gameObject().GetName() + ": dropped a car state that is not three finite values");
        return;
    }
    currentCarPosition = position;
    currentCarRotation = glm::normalize(rotation);
    currentCarVelocity = velocity;
    updateTime = Time::time();
}

}  // namespace Vexbrum
