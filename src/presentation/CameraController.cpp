/*
 * Ties a car's events to camera following and screen shakes. WireLocalCar subscribes this
 * controller to the car's boost, hit, explosion and death events; the shake handlers then find a
 * profile by its trigger and run the actions built from it. An action list is filled when it is
 * found empty and reused afterwards, so later changes to a profile's numbers do not reach actions
 * already made. A missing rig or shake controller turns the calls that need it into nothing.
 */
#include "presentation/CameraController.h"

#include <algorithm>

#include "car/CarHealth.h"
#include "car/CarMovement.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "presentation/CarVFX.h"
#include "presentation/FollowCameraRig.h"
#include "presentation/ScreenShakeController.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(CameraController)

void CameraController::Describe(Describer<CameraController>& d) {
    d.Field("carExplosionTrigger", &CameraController::carExplosionTrigger);
    d.Field("interactableExplosionTrigger", &CameraController::interactableExplosionTrigger);
    d.Field("boostShakeTrigger", &CameraController::boostShakeTrigger);
    d.Field("cameraRig", &CameraController::cameraRig);
    d.Field("screenShakeController", &CameraController::screenShakeController);
    d.Method("SetFollowStatus", &CameraController::SetFollowStatus);
    d.Method("CarExplosionShake", &CameraController::CarExplosionShake);
    d.Method("InteractableHitShake", &CameraController::InteractableHitShake);
    d.Method("BoostShakeStart", &CameraController::BoostShakeStart);
    d.Method("BoostShakeStop", &CameraController::BoostShakeStop);
}

void CameraController::SetTarget(Transform* target) {
    if (FollowCameraRig* rig = cameraRig.Get()) rig->SetTarget(target);
}

void CameraController::SetFollowStatus(bool follow) {
    if (FollowCameraRig* rig = cameraRig.Get()) rig->followEnabled = follow;
}

// Records the trigger when it is new, so a missing profile is reported once and not on every
// shake.
bool CameraController::WarnedOnce(const std::string& trigger) {
    if (std::find(warned_.begin(), warned_.end(), trigger) != warned_.end()) return true;
    warned_.push_back(trigger);
    return false;
}

// Adds an action for the first profile with this ID and ignores later ones. Without a match the
// list stays empty, so the next shake searches again.
void CameraController::SetCameraShakeTrigger(const std::string& profileId, ShakeAction& action) {
    ScreenShakeController* shake = screenShakeController.Get();
    if (!shake) return;
    for (const ScreenShakeProfile& p : shake->profiles) {
        if (p.ID != profileId) continue;
        Ref<ScreenShakeController> target(shake);
        // The numbers are copied so that the action does not point into the profiles list, which
        // may change before it runs.
        const float duration = p.ShakeDuration, amount = p.ShakeAmount, interval = p.ShakeInterval;
        action.push_back([target, duration, amount, interval] {
            if (ScreenShakeController* s = target.Get()) s->StartScreenShake(duration, amount, interval);
        });
        return;
    }
    if (!WarnedOnce(profileId))
        Debug::LogWarning(gameObject().GetName() + ": no screen shake profile '" + profileId + "'");
}

void CameraController::RunOneShot(const std::string& trigger, ShakeAction& action) {
    if (action.empty()) SetCameraShakeTrigger(trigger, action);
    // The loop runs over a copy, so an action that alters the list cannot invalidate the
    // iteration.
    for (const auto& a : ShakeAction(action)) a();
}

void CameraController::CarExplosionShake() { RunOneShot(carExplosionTrigger, OnCarExplosionShake); }

void CameraController::InteractableHitShake() { RunOneShot(interactableExplosionTrigger, OnCarInteractableHitShake); }

void CameraController::BoostShakeStart() {
    ScreenShakeController* shake = screenShakeController.Get();
    if (!shake) return;
    if (OnCarBoostShake.empty()) {
        Ref<ScreenShakeController> target(shake);
        // There is no early return here: two profiles sharing the ID give two actions, run in
        // order. Only the amount is taken, as the continuous shake lasts until BoostShakeStop
        // instead of for a set duration.
        for (const ScreenShakeProfile& p : shake->profiles) {
            if (p.ID != boostShakeTrigger) continue;
            const float amount = p.ShakeAmount;
            OnCarBoostShake.push_back([target, amount] {
                if (ScreenShakeController* s = target.Get()) s->StartContinuousShake(amount);
            });
        }
        if (OnCarBoostShake.empty() && !WarnedOnce(boostShakeTrigger))
            Debug::LogWarning(gameObject().GetName() + ": no screen shake profile '" + boostShakeTrigger + "'");
    }
    for (const auto& a : ShakeAction(OnCarBoostShake)) a();
}

void CameraController::BoostShakeStop() {
    // Stopping needs no profile, so it bypasses the action lists.
    if (ScreenShakeController* s = screenShakeController.Get()) s->StopContinousShake();
}

void CameraController::WireLocalCar(GameObject* car) {
    // A null car leaves the present target and follow state as they are.
    if (!car) return;
    Ref<CameraController> self(this);
    // Keyed by this controller, so wiring the same car twice adds nothing new.
    auto call = [self](void (CameraController::*op)()) {
        // The listeners stay on the car, so each holds a Ref and does nothing once this controller
        // is gone.
        return [self, op] {
            if (CameraController* c = self.Get()) (c->*op)();
        };
    };
    const void* key = this;
    if (auto* m = car->GetComponent<CarMovement>()) {
        // The member addresses serve only as identities and are not read through. They belong to
        // this object, so another controller wiring the same car gets listeners of its own.
        const VexScripts::Events::Callback<> start(&OnCarBoostShake, call(&CameraController::BoostShakeStart));
        const VexScripts::Events::Callback<> stop(&boostShakeTrigger, call(&CameraController::BoostShakeStop));
        if (!m->OnEventCarBoostStart.Contains(start)) m->OnEventCarBoostStart.Add(start);
        if (!m->OnEventCarBoostStop.Contains(stop)) m->OnEventCarBoostStop.Add(stop);
    }
    if (auto* vfx = car->GetComponent<CarVFX>()) {
        const VexScripts::Events::Callback<> hit(&OnCarInteractableHitShake, call(&CameraController::InteractableHitShake));
        const VexScripts::Events::Callback<> boom(&OnCarExplosionShake, call(&CameraController::CarExplosionShake));
        if (!vfx->OnHitEffectSpawned.Contains(hit)) vfx->OnHitEffectSpawned.Add(hit);
        if (!vfx->OnExplosionEffectSpawned.Contains(boom)) vfx->OnExplosionEffectSpawned.Add(boom);
    }
    SetTarget(&car->transform());
    // Following is switched on again because the death of an earlier car may have turned it off;
    // SetTarget leaves that flag alone.
    SetFollowStatus(true);
    if (auto* h = car->GetComponent<CarHealth>()) {
        // On death only the follow flag is cleared. The rig keeps its target until the next car is
        // wired or SetTarget is called.
        const VexScripts::Events::Callback<> died(key, [self] {
            if (CameraController* c = self.Get()) c->SetFollowStatus(false);
        });
        if (!h->OnDeath.Contains(died)) h->OnDeath.Add(died);
    }
}

}  // namespace Vexbrum
