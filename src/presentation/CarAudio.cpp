/*
 * Turns a car's movement, health and pickup events into sound: one looping engine hum plus
 * one-shot effects. Awake fills health_, which OnEnable needs for its health listeners; Start
 * fills movement_ and opens the loop. From then on Update derives speed from the change in
 * position and feeds pitch and volume to the loop, while the event handlers go through Play.
 * OnDisable removes the listeners and closes the loop, and a later OnEnable restores both.
 * DistanceVolume scales the hum and the one-shots alike.
 */
#include "presentation/CarAudio.h"

#include <algorithm>
#include <cmath>

#include "car/CarHealth.h"
#include "car/CarMovement.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/audio/AudioManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "presentation/MainCamera.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

VX_REGISTER(CarAudio)

void CarAudio::Describe(Describer<CarAudio>& d) {
    d.Field("engineSound", &CarAudio::engineSound);
    d.Field("boostSound", &CarAudio::boostSound);
    d.Field("hitSound", &CarAudio::hitSound);
    d.Field("explosionSound", &CarAudio::explosionSound);
    d.Field("pickupSound", &CarAudio::pickupSound);
    d.Field("engineVolume", &CarAudio::engineVolume).Range(0, 1);
    d.Field("engineIdlePitch", &CarAudio::engineIdlePitch).Range(0.1, 4);
    d.Field("engineTopPitch", &CarAudio::engineTopPitch).Range(0.1, 4);
    // Kept above 0 because EnginePitchFor divides by it.
    d.Field("engineTopSpeed", &CarAudio::engineTopSpeed).Min(0.1);
    d.Field("fullVolumeDistance", &CarAudio::fullVolumeDistance).Min(0);
    d.Field("hearingDistance", &CarAudio::hearingDistance).Min(0);
    d.Field("hitInterval", &CarAudio::hitInterval).Min(0);
}

float CarAudio::DistanceVolume() const {
    const Transform* cam = MainCamera::Find();
    if (!cam) return 1;
    const float d = glm::distance(cam->position(), transform().position());
    if (d <= fullVolumeDistance) return 1;
    // The second test also keeps the divisor below positive: with no fade band the sound cuts
    // straight from full to silent. With the default 10 and 45 metres, a car 27.5 metres away gets
    // 1 - 17.5 / 35 = 0.5.
    if (d >= hearingDistance || hearingDistance <= fullVolumeDistance) return 0;
    return 1 - (d - fullVolumeDistance) / (hearingDistance - fullVolumeDistance);
}

// With the defaults, 7.5 m/s is half of engineTopSpeed and gives a pitch of 1.2.
float CarAudio::EnginePitchFor(float speed) const {
    return math::Lerp(engineIdlePitch, engineTopPitch, speed / engineTopSpeed);
}

void CarAudio::Play(const std::string& sound) const {
    // Sampled once as the sound starts, so a one-shot is not updated as the car drives off; out of
    // earshot it is not started at all.
    const float v = DistanceVolume();
    if (v > 0) AudioManager::Get().PlaySfx(sound, v);
}

void CarAudio::Awake() {
    health_.Reset(GetComponent<CarHealth>());
    // Without this the first Update would take the distance from the world origin as one frame of
    // travel.
    lastPosition_ = transform().position();
}

void CarAudio::Start() {
    // Looked up now: a copy of another peer's car has lost its movement by the end of Awake.
    movement_.Reset(GetComponent<CarMovement>());
    if (CarMovement* m = movement_.Get()) m->OnEventCarBoostStart.Add(Callback<>(this, &CarAudio::OnBoostStart));
    // Starts silent; Update sets the volume that fits the distance.
    engineLoop_ = AudioManager::Get().StartLoop(engineSound, 0, engineIdlePitch);
}

void CarAudio::OnEnable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactInteractableEnter,
                                             Callback<Collision>(this, &CarAudio::OnPickupContact));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactInteractableExit,
                                             Callback<Collision>(this, &CarAudio::OnPickupExit));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarTriggerInteractableEnter,
                                             Callback<Collider*>(this, &CarAudio::OnPickupTrigger));
    VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarTriggerInteractableExit,
                                             Callback<Collider*>(this, &CarAudio::OnPickupTriggerExit));
    if (CarHealth* h = health_.Get()) {
        h->OnDeath.Add(Callback<>(this, &CarAudio::OnDeath));
        // Kept as an id because a lambda, unlike the Callback values, cannot be matched again when
        // OnDisable removes it.
        reducedListener_ = h->onReducedHealth.AddListener([this](float c, float m) { OnHealthReduced(c, m); });
    }
    // An enable that comes before Start finds movement_ empty, and Start adds the listener itself.
    // Contains keeps a later enable from adding it a second time.
    if (CarMovement* m = movement_.Get(); m && !m->OnEventCarBoostStart.Contains(Callback<>(this, &CarAudio::OnBoostStart)))
        m->OnEventCarBoostStart.Add(Callback<>(this, &CarAudio::OnBoostStart));
    // The first loop is left to Start; this one replaces a loop that OnDisable stopped.
    if (started_ && engineLoop_ == 0) engineLoop_ = AudioManager::Get().StartLoop(engineSound, 0, engineIdlePitch);
}

void CarAudio::OnDisable() {
    const GameObject* car = &gameObject();
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactInteractableEnter,
                                                Callback<Collision>(this, &CarAudio::OnPickupContact));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactInteractableExit,
                                                Callback<Collision>(this, &CarAudio::OnPickupExit));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarTriggerInteractableEnter,
                                                Callback<Collider*>(this, &CarAudio::OnPickupTrigger));
    VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarTriggerInteractableExit,
                                                Callback<Collider*>(this, &CarAudio::OnPickupTriggerExit));
    if (CarHealth* h = health_.Get()) {
        h->OnDeath.Remove(Callback<>(this, &CarAudio::OnDeath));
        h->onReducedHealth.RemoveListener(reducedListener_);
    }
    if (CarMovement* m = movement_.Get()) m->OnEventCarBoostStart.Remove(Callback<>(this, &CarAudio::OnBoostStart));
    AudioManager::Get().StopLoop(engineLoop_);
    // Zero means no loop: Update then skips the hum and OnEnable knows to open a new one.
    engineLoop_ = 0;
}

void CarAudio::Update() {
    const float dt = static_cast<float>(Time::deltaTime());
    const Vector3 p = transform().position();
    if (dt > 0) {
        const float measured = glm::distance(p, lastPosition_) / dt;
        // The cap at 1 stops a long frame from overshooting: 0.02 s closes 16% of the gap, 0.125 s
        // or more closes all of it.
        speed_ += (measured - speed_) * std::min(1.0f, dt * 8);  // about an eighth of a second of smoothing
    }
    lastPosition_ = p;
    if (engineLoop_ == 0) return;
    // Death mutes the loop without stopping it, so the hum returns by itself if isDead is cleared.
    const bool dead = health_ && health_->isDead;
    AudioManager::Get().SetLoop(engineLoop_, dead ? 0.0f : engineVolume * DistanceVolume(), EnginePitchFor(speed_));
}

void CarAudio::OnPickupContact(const Collision&) { Play(pickupSound); }
void CarAudio::OnPickupTrigger(Collider*) { Play(pickupSound); }
void CarAudio::OnDeath() { Play(explosionSound); }
void CarAudio::OnBoostStart() { Play(boostSound); }

void CarAudio::OnHealthReduced(float, float) {
    const double now = Time::time();
    // A dropped hit leaves lastHit_ alone, so the interval runs from the last accepted one. With
    // 0.15 s, hits at 10.00, 10.10 and 10.16 let the first and third through.
    if (now - lastHit_ < hitInterval) return;
    lastHit_ = now;
    if (!(health_ && health_->isDead)) Play(hitSound);
}

}  // namespace Vexbrum
