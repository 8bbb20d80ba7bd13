/*
 * Plays a match by queueing timed touches on a scripted input source, as a small state machine
 * stepped by Update. While the local car lives, Drive runs at each decision: it picks a bearing
 * from ChooseTarget, lets the two stuck timers override it, then hands it to Steer and perhaps
 * SwipeUp. Contact events of the driven car feed the second timer. Once the car is gone and the
 * match has ended, the later phases click through the result screen and stop in Leaving.
 */
#include "arena/MatchAutoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "arena/ConsumableObject.h"
#include "arena/Destructable.h"
#include "arena/GameManager.h"
#include "arena/InteractableBombEffect.h"
#include "arena/InteractableBoostChargeEffect.h"
#include "arena/InteractableHealthChargeEffect.h"
#include "arena/InteractableObject.h"
#include "arena/InteractablePointsEffect.h"
#include "arena/ResultScreenPopUpController.h"
#include "arena/Spawner.h"
#include "car/CarDamageInflictor.h"
#include "car/CarHealth.h"
#include "car/CarInput.h"
#include "car/CarMovement.h"
#include "core/GameMessages.h"
#include "core/VexMessagingExtensions.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptPlayer.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Text.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessagingExtensions;

namespace {
// Kept outside the component, so the count spans all matches of the process.
int gFinishedMatches = 0;
// Spacing in seconds between the touch events of one gesture, which are queued together with
// future times.
constexpr double kFrame = 1.0 / 60.0;

// The result lies in [-180, 180): 190 gives fmod(370, 360) = 10 and so -170. For -190, fmod keeps
// the minus sign and gives -10, which the extra 360 turns into 350 and so 170.
float Wrap180(float degrees) {
    float d = std::fmod(degrees + 180.0f, 360.0f);
    if (d < 0) d += 360.0f;
    return d - 180.0f;
}

// Degrees with 0 along +z and 90 along +x, because x is the first argument of atan2. Height is
// ignored, and two equal points give 0.
float BearingTo(const Vector3& from, const Vector3& to) {
    return std::atan2(to.x - from.x, to.z - from.z) * 180.0f / 3.14159265f;
}

float FlatDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// What a pickup is worth to the player, and whether it can be taken now.
enum class Want { None, Health, Boost, Points };

// The bomb is tested first, so an object that carries a bomb and another effect is still not
// wanted.
Want WantOf(GameObject& go) {
    if (go.GetComponent<InteractableBombEffect>()) return Want::None;
    if (go.GetComponent<InteractableHealthChargeEffect>()) return Want::Health;
    if (go.GetComponent<InteractableBoostChargeEffect>()) return Want::Boost;
    if (go.GetComponent<InteractablePointsEffect>()) return Want::Points;
    return Want::None;
}

// A rammed pickup stays in the world as a trigger until it respawns, so being present is not
// enough: it must be undestroyed and solid. A missing destructable or collider counts as not
// available.
bool Available(GameObject& go) {
    if (auto* c = go.GetComponent<ConsumableObject>()) return c->IsAvailable();
    if (auto* o = go.GetComponent<InteractableObject>()) {
        const Destructable* d = o->destructable.Get();
        const Collider* col = o->myCollider.Get();
        return d && !d->IsDestroyed() && col && !col->isTrigger;
    }
    return false;
}
}  // namespace

VX_REGISTER(MatchAutoplay)

void MatchAutoplay::Describe(Describer<MatchAutoplay>& d) {
    d.Field("videoButton", &MatchAutoplay::videoButton);
    d.Field("lobbyButton", &MatchAutoplay::lobbyButton);
    d.Field("decisionInterval", &MatchAutoplay::decisionInterval).Min(0.02);
    d.Field("resultWait", &MatchAutoplay::resultWait).Min(0);
    d.Field("videoTimeout", &MatchAutoplay::videoTimeout).Min(0);
}

int MatchAutoplay::FinishedMatches() { return gFinishedMatches; }

void MatchAutoplay::Start() {
    // Without the launch option no input source is added, and active_ stays false, which makes
    // Update return at once.
    active_ = Application::launch().autoplay;
    if (!active_) return;
    manager_ = GetComponent<GameManager>();
    if (!manager_) manager_ = World::Current().FindObjectOfType<GameManager>();
    input_ = std::make_shared<ScriptedInput>();
    InputSystem::Get().AddSource(input_);
    Debug::Log("autoplay: driving in the match");
}

// Fractions of the screen become pixels with the size at the time of the call: 0.5 across a width
// of 1920 is 960.
Vector2 MatchAutoplay::FingerAt(float fx, float fy) const {
    return Vector2{fx * static_cast<float>(Screen::width()), fy * static_cast<float>(Screen::height())};
}

void MatchAutoplay::Update() {
    if (!active_) return;
    GameManager* gm = manager_.Get();
    if (!gm) return;
    const double now = Time::time();
    switch (phase_) {
    case Phase::Driving:
        // With no local car and the match not ended, nothing happens and the phase stays, so a car
        // that arrives late is still picked up.
        if (GameObject* car = gm->LocalCar()) {
            if (now >= nextDecision_) {
                nextDecision_ = now + decisionInterval;
                Drive(*car);
            }
        } else if (gm->MatchEnded()) {
            phase_ = Phase::WaitingForResult;
            phaseSince_ = now;
        }
        break;
    case Phase::WaitingForResult: {
        GameObject* panel = nullptr;
        if (auto* r = World::Current().FindObjectOfType<ResultScreenPopUpController>())
            panel = r->resultScreenGO.Get();
        // The wait runs from the moment the match was seen to have ended, and the panel must be
        // showing as well.
        if (!panel || !panel->activeInHierarchy() || now - phaseSince_ < resultWait) break;
        auto* r = World::Current().FindObjectOfType<ResultScreenPopUpController>();
        // The coin text before the click is the baseline: any later difference from it is taken as
        // the video having paid.
        coinsBeforeVideo_ = r && r->coinsDisplay ? r->coinsDisplay->text : "";
        Debug::Log("autoplay: taking the rewarded video");
        Click(videoButton);
        phase_ = Phase::WatchingVideo;
        phaseSince_ = now;
        break;
    }
    case Phase::WatchingVideo: {
        auto* r = World::Current().FindObjectOfType<ResultScreenPopUpController>();
        const std::string coins = r && r->coinsDisplay ? r->coinsDisplay->text : "";
        const bool paid = coins != coinsBeforeVideo_;
        // A payment ends the wait early, but not before resultWait. With the defaults, coins that
        // change after 0.4 s lead to the lobby click at 1 s, and coins that don't change lead to
        // it at 15 s.
        if (!paid && now - phaseSince_ < videoTimeout) break;
        if (now - phaseSince_ < resultWait) break;
        Debug::Log(paid ? "autoplay: the video paid; back to the lobby" : "autoplay: no video reward; back to the lobby");
        ++gFinishedMatches;
        Click(lobbyButton);
        phase_ = Phase::Leaving;
        break;
    }
    case Phase::Leaving:
        break;
    }
}

// Wraps one click, due 0.05 s from now, in a script of its own. If the script can't be built the
// error is only logged, and the caller moves to its next phase all the same.
void MatchAutoplay::Click(const std::string& path) {
    nlohmann::json steps = nlohmann::json::array();
    steps.push_back({{"at", Time::time() + 0.05}, {"click", path}});
    try {
        InputSystem::Get().AddSource(ScriptPlayer::FromJson(steps.dump()));
    } catch (const std::exception& e) {
        Debug::LogError(std::string("autoplay: ") + e.what());
    }
}

// Height is ignored. Without a manager or spawner no place counts as a garage, so cars are not
// ruled out as targets.
bool MatchAutoplay::InGarage(const Vector3& p) const {
    GameManager* gm = manager_.Get();
    Spawner* spawner = gm ? gm->carSpawner.Get() : nullptr;
    if (!spawner) return false;
    for (int i = 0; i < spawner->SpawnLocationCount(); ++i)
        if (Transform* g = spawner->GetSpawnLocation(i); g && FlatDistance(p, g->position()) < kGarageRadius) return true;
    return false;
}

// The manager must exist, which Update has checked. Returns false, with target untouched, when
// there is neither a car nor a wanted pickup; isCar is not cleared at the start, so the caller
// passes it in as false.
bool MatchAutoplay::ChooseTarget(GameObject& car, Vector3& target, bool& isCar) {
    GameManager* gm = manager_.Get();
    const Vector3 here = car.transform().position();
    float carDistance = std::numeric_limits<float>::max();
    for (const auto& ref : gm->activeCarList) {
        GameObject* other = ref.Get();
        if (!other || other == &car) continue;
        if (auto* h = other->GetComponent<CarHealth>(); h && h->isDead) continue;
        if (InGarage(other->transform().position())) continue;  // nothing to ram in there
        const float d = FlatDistance(here, other->transform().position());
        if (d < carDistance) {
            carDistance = d;
            target = other->transform().position();
            isCar = true;
        }
    }
    const CarHealth* health = car.GetComponent<CarHealth>();
    const CarMovement* move = car.GetComponent<CarMovement>();
    // Strictly below half: 49 of 100 is hurt, 50 is not. The test of maxValue keeps a car without
    // a health range from counting as hurt.
    const bool hurt = health && health->maxValue > 0 && health->Value() < 0.5f * health->maxValue;
    const bool charging = move && move->CurrentBoostCharge() < move->maxBoostCharge;
    float best = std::numeric_limits<float>::max();
    Vector3 pickup{0};
    for (GameObject* go : World::Current().AllObjects(false)) {
        if (!go->GetComponent<ConsumableObject>() && !go->GetComponent<InteractableObject>()) continue;
        const Want want = WantOf(*go);
        if (want == Want::None || !Available(*go)) continue;
        // The distance is then weighted by need. With the nearest car at 20 m, a health pickup at
        // 60 m counts as 18 and wins, boost at 28 m counts as 19.6 and wins, but points at 14 m
        // count as 21 and lose.
        float d = FlatDistance(here, go->transform().position());
        // How much nearer than the nearest car a pickup must be to be worth the detour.
        if (want == Want::Health && hurt) d *= 0.3f;
        else if (want == Want::Boost && charging) d *= 0.7f;
        else if (want == Want::Points) d *= 1.5f;
        else continue;
        if (d < best) {
            best = d;
            pickup = go->transform().position();
        }
    }
    // Both start at the largest float, so a pickup wins when there is no car, and a tie goes to
    // the car.
    if (best < carDistance) {
        target = pickup;
        isCar = false;
        return true;
    }
    return carDistance < std::numeric_limits<float>::max();
}

void MatchAutoplay::Drive(GameObject& car) {
    CarMovement* move = car.GetComponent<CarMovement>();
    if (!move || move->restrictMovement) return;  // still in its garage: it drives out alone
    const double now = Time::time();
    const Vector3 here = car.transform().position();
    float bearing = 0;
    Vector3 target{0};
    bool isCar = false;
    // During a turn away the bearing is fixed and no target is chosen, so isCar stays false and no
    // boost is fired. With no target at all, the car heads for the world origin.
    if (now < escapeUntil_) {
        bearing = escapeBearing_;
    } else if (ChooseTarget(car, target, isCar)) {
        bearing = BearingTo(here, target);
    } else {
        bearing = BearingTo(here, Vector3{0});
    }
    // Stuck against a wall or a block: turn hard away for a second.
    TurnAwayWhenStuck(car, move->Speed() < 1.0f, 1.0, stillSince_, now, bearing);
    // Pressing against another car too slowly to hurt it (a ram counts only as a contact
    // begins, at the car's ram speed): pushing on gets nowhere, so it turns away for a run-up.
    HearContacts(car);
    // The pressing test also requires that no turn is under way. This restarts its half second
    // after each turn, and keeps it from acting when the standing-still check above has just begun
    // one.
    const auto* inflictor = car.GetComponent<CarDamageInflictor>();
    TurnAwayWhenStuck(car,
                      carsTouching_ > 0 && inflictor && move->Speed() < inflictor->speedValueRequirement &&
                          now >= escapeUntil_,
                      0.5, pressingSince_, now, bearing);
    Steer(car, bearing);
    const float off = std::fabs(Wrap180(bearing - math::Heading(car.transform().rotation())));
    // Four decisions can follow within the second after a swipe at the default interval, so
    // nextBoostAt_ stops them from swiping again before the first swipe has shown its effect. A
    // turn that began in this very call is about 150 degrees off and fails the angle test.
    if (isCar && move->CurrentBoostCharge() >= move->maxBoostCharge && !move->IsBoosting() && off < 20.0f &&
        FlatDistance(here, target) < 20.0f && now >= nextBoostAt_) {
        SwipeUp();
        nextBoostAt_ = now + 1.0;
    }
}

// Counts the cars in contact with the player's car, from its contact events (one begin and
// one end per contact).
void MatchAutoplay::HearContacts(GameObject& car) {
    // Called at each decision, so the same car must return here or its listeners would be added
    // again. For a new car the old listeners go first, while heardCar_ still names the old one.
    if (heardCar_.Get() == &car) return;
    StopHearingContacts();
    heardCar_ = &car;
    VexMessagingExtensions::AddEventListener(&car, GameMessages::EventOnCarContactPlayerEnter,
                                             Callback<Collision>(this, &MatchAutoplay::OnCarContactEnter));
    VexMessagingExtensions::AddEventListener(&car, GameMessages::EventOnCarContactPlayerExit,
                                             Callback<Collision>(this, &MatchAutoplay::OnCarContactExit));
}

void MatchAutoplay::StopHearingContacts() {
    if (GameObject* car = heardCar_.Get()) {
        VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactPlayerEnter,
                                                    Callback<Collision>(this, &MatchAutoplay::OnCarContactEnter));
        VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactPlayerExit,
                                                    Callback<Collision>(this, &MatchAutoplay::OnCarContactExit));
    }
    // Reset even when the car no longer exists: its end-of-contact events won't be heard, and a
    // leftover count would make the next car seem to be pressing.
    heardCar_.Reset();
    carsTouching_ = 0;
    pressingSince_ = -1;
}

void MatchAutoplay::OnDestroy() { StopHearingContacts(); }

void MatchAutoplay::OnCarContactEnter(const Collision&) { ++carsTouching_; }
// A contact that began before the listeners were added ends without a counted begin; the clamp
// keeps the count from going negative.
void MatchAutoplay::OnCarContactExit(const Collision&) { carsTouching_ = std::max(0, carsTouching_ - 1); }

// A steering drag is relative to the car's heading when the finger started moving, by 360
// degrees per screen width; a turn beyond the car's steering range takes a fresh drag.
// Once `stuck` has held for longer than `seconds` (timed in `since`), and no turn is under way,
// turns hard away from the car's heading for a second.
void MatchAutoplay::TurnAwayWhenStuck(GameObject& car, bool stuck, double seconds, double& since, double now,
                                      float& bearing) {
    // A since of -1 means the timer is not running, and one moment of not being stuck restarts it.
    // With seconds at 1 and since at 10, a call at 10.9 waits and one at 11.1 turns until 12.1. A
    // heading of 100 then gives 250, wrapped to -110.
    if (!stuck) {
        since = -1;
        return;
    }
    if (since < 0) since = now;
    if (now - since <= seconds || now < escapeUntil_) return;
    escapeBearing_ = Wrap180(math::Heading(car.transform().rotation()) + 150.0f);
    escapeUntil_ = now + 1.0;
    since = -1;
    bearing = escapeBearing_;
}

// The caller must have checked that the car has a CarMovement.
void MatchAutoplay::Steer(GameObject& car, float bearing) {
    CarMovement* move = car.GetComponent<CarMovement>();
    double t = Time::time();
    const float y = 0.3f;
    // Drags stay ten degrees inside the car's steering range at both ends.
    const float lo = move->rotationRange.x + 10, hi = move->rotationRange.y - 10;
    const float heading = math::Heading(car.transform().rotation());
    const CarInput* carInput = car.GetComponent<CarInput>();
    if (steering_) {
        // Going on with a drag makes sense only while the car is following this finger; otherwise
        // it is lifted and a new drag begins.
        if (carInput && carInput->movementTouchID == steerFinger_) {
            // Measured from the heading at which the drag began, not the present one. With limits
            // of -80 and 80, a start at 0 and a bearing of 150, the drag holds at 80 while the
            // heading is 30, but at 65 it is within 20 degrees of its end and a new drag starts.
            const float wanted = Wrap180(bearing - move->startingRotation);
            const float turn = std::clamp(wanted, lo, hi);
            // Hold the drag while it can still bring the car round; once the car has turned as
            // far as this drag goes, lift the finger and start a fresh one from there.
            if (turn == wanted || std::fabs(Wrap180(heading - (move->startingRotation + turn))) > 20.0f) {
                input_->TouchMove(t, steerFinger_, FingerAt(carInput->startingMovementXPosition + turn / 360.0f, y));
                return;
            }
        }
        input_->TouchUp(t, steerFinger_, FingerAt(0.5f, y));
        ++steerFinger_;
        steering_ = false;
        // The new touch goes down one frame after the lift, so the two stay in order.
        t += kFrame;
    }
    // A fresh drag starts from the present heading, so the turn is measured from that.
    const float turn = std::clamp(Wrap180(bearing - heading), lo, hi);
    input_->TouchDown(t, steerFinger_, FingerAt(0.5f, y));
    // First movement: sideways (so it steers), then to the wanted turn.
    const float start = 0.5f + (turn >= 0 ? 0.01f : -0.01f);
    input_->TouchMove(t + kFrame, steerFinger_, FingerAt(start, y));
    // The turn is added to the small first step, not to the middle of the screen: for 72 degrees
    // the finger goes from 0.5 to 0.51 and then to 0.71.
    input_->TouchMove(t + 2 * kFrame, steerFinger_, FingerAt(start + turn / 360.0f, y));
    steering_ = true;
}

// Queues the whole gesture at once: three steps of 3% of the screen height, one frame apart, with
// the finger staying at the same x so that the movement is purely upward.
void MatchAutoplay::SwipeUp() {
    const double t = Time::time();
    const int f = boostFinger_++;
    input_->TouchDown(t, f, FingerAt(0.85f, 0.15f));
    for (int i = 1; i <= 3; ++i) input_->TouchMove(t + i * kFrame, f, FingerAt(0.85f, 0.15f + 0.03f * static_cast<float>(i)));
    input_->TouchUp(t + 4 * kFrame, f, FingerAt(0.85f, 0.24f));
}

}  // namespace Vexbrum
