/*
 * Shows a car's name, health, boost and score on a panel that keeps turning with the camera. The
 * value handlers are registered by name in Describe and write straight to the widgets, each
 * skipping a widget that is not set. Score numbers take a longer path: spawned from the pool,
 * filled in, then handed back by a timer. FindCamera caches the camera for FaceCamera, which runs
 * each LateUpdate.
 */
#include "presentation/CarDisplayController.h"

#include <cmath>

#include "core/ComponentExtensions.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "presentation/MainCamera.h"
#include "uikit/pool/ObjectPool.h"

namespace Vexbrum {

using namespace vx::engine;

VX_REGISTER(CarDisplayController)

namespace {
// Frames between two searches for a camera while there is none.
constexpr std::uint64_t kCameraSearchInterval = 30;

// The rotation whose forward is `forward` and whose up is as close to `up` as it can be.
Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    // The forward must not have zero length, or the normalization yields no usable direction.
    const Vector3 f = glm::normalize(forward);
    Vector3 r = glm::cross(up, f);
    // An up parallel to the forward gives no sideways axis, so world up is tried, and for a
    // vertical forward the fixed right axis.
    if (glm::length(r) < 1e-6f) r = glm::cross(math::Up, f);
    if (glm::length(r) < 1e-6f) r = math::Right;
    r = glm::normalize(r);
    const Vector3 u = glm::cross(f, r);
    // The columns are right, up and forward in that order, a right-handed set, as quat_cast needs
    // a pure rotation.
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}
}  // namespace

void CarDisplayController::Describe(Describer<CarDisplayController>& d) {
    d.Field("playerName", &CarDisplayController::playerName);
    d.Field("healthFillImage", &CarDisplayController::healthFillImage);
    d.Field("boostFillImage", &CarDisplayController::boostFillImage);
    d.Field("boostUIGO", &CarDisplayController::boostUIGO);
    d.Field("numberPopUpTemplate", &CarDisplayController::numberPopUpTemplate);
    d.Field("numberPopUpSpawnPosition", &CarDisplayController::numberPopUpSpawnPosition);
    d.Field("numberPopUpDespawnTime", &CarDisplayController::numberPopUpDespawnTime).Min(0);
    d.Method("OnHealthChanged", &CarDisplayController::OnHealthChanged);
    d.Method("OnBoostChanged", &CarDisplayController::OnBoostChanged);
    d.Method("OnPlayerNameSet", &CarDisplayController::OnPlayerNameSet);
    d.Method("OnPopUpPlayerScore", &CarDisplayController::OnPopUpPlayerScore);
}

void CarDisplayController::Awake() {
    pool_.Reset(GetComponent<vx::uikit::ObjectPool>());
    if (!pool_) Debug::LogError(gameObject().GetName() + " is missing component ObjectPool");
    FindCamera();
    if (GameObject* boost = boostUIGO.Get()) boost->SetActive(false);
}

void CarDisplayController::FindCamera() {
    World& w = World::Current();
    if (cameraTransform_ || (lastCameraSearch_ != 0 && w.frameCount < lastCameraSearch_ + kCameraSearchInterval))
        return;
    if (Transform* cam = MainCamera::Find()) {
        cameraTransform_.Reset(cam);
        return;
    }
    // Stored one higher so that 0 can mean no failed search yet, even after a search in frame 0. A
    // failure in frame 100 stores 101 and blocks searching until frame 131.
    lastCameraSearch_ = w.frameCount + 1;
}

float CarDisplayController::Fraction(float current, float max) {
    // Written as a negated test so that a max that is not a number also ends here; clamping would
    // not catch it. Otherwise 30 of 120 gives 0.25, and 150 of 100 gives 1.
    if (!(max > 0) || !std::isfinite(max) || !std::isfinite(current)) return 0;
    return std::clamp(current / max, 0.0f, 1.0f);
}

void CarDisplayController::OnHealthChanged(float current, float max) {
    if (Image* fill = healthFillImage.Get()) fill->SetFillAmount(Fraction(current, max));
}

void CarDisplayController::OnBoostChanged(float current, float max) {
    if (GameObject* boost = boostUIGO.Get(); boost && !boost->activeSelf()) boost->SetActive(true);
    if (Image* fill = boostFillImage.Get()) fill->SetFillAmount(Fraction(current, max));
}

void CarDisplayController::OnPlayerNameSet(const std::string& name) {
    if (Text* t = playerName.Get()) t->SetText(name);
}

void CarDisplayController::OnPopUpPlayerScore(int score) {
    vx::uikit::ObjectPool* pool = pool_.Get();
    if (!pool || !numberPopUpTemplate) return;
    GameObject* number = pool->SpawnLocal(numberPopUpTemplate, &pool->transform(), numberPopUpSpawnPosition,
                                          math::Identity());
    if (!number) return;
    if (Text* t = number->GetComponentInChildren<Text>()) t->SetText(std::to_string(score));
    // Identifies this spawn of the number, so that the timer's Despawn refers to it and not to a
    // later reuse of the same object.
    const std::uint64_t use = pool->UseOf(number);
    // The timer holds Refs and checks both, since the pool or the number may be gone when it
    // fires.
    Ref<vx::uikit::ObjectPool> poolRef(pool);
    Ref<GameObject> numberRef(number);
    VexScripts::ComponentExtensions::ExecuteOnTimer(*this, numberPopUpDespawnTime, [poolRef, numberRef, use] {
        if (vx::uikit::ObjectPool* p = poolRef.Get())
            if (GameObject* n = numberRef.Get()) p->Despawn(n, use);
    });
}

void CarDisplayController::FaceCamera() {
    FindCamera();
    const Transform* cam = cameraTransform_.Get();
    // With no camera the display keeps its last rotation.
    if (!cam) return;
    transform().SetRotation(LookRotation(cam->forward(), cam->up()));
}

void CarDisplayController::LateUpdate() { FaceCamera(); }

}  // namespace Vexbrum
