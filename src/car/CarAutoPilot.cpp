// The autopilot of computer-driven cars: the CarController members declared under
// "Autopilot" in CarController.h.

#include <algorithm>

#include "car/CarController.h"
#include "car/CarDamageInflictor.h"
#include "car/CarHealth.h"
#include "car/CarInput.h"
#include "car/CarMovement.h"
#include "car/CarScorer.h"
#include "core/Callback.h"
#include "core/GameMessages.h"
#include "core/VexMessaging.h"
#include "core/VexMessagingExtensions.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "net/NetworkMessages.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkView.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessaging;
using VexScripts::Events::VexMessagingExtensions;
using vx::room::NetworkView;
using vx::room::RpcTarget;

namespace {
std::string Name(std::string_view n) { return std::string(n); }
}  // namespace

void CarController::RegisterAutoPilotCalls(NetworkView& v) {
    v.RegisterRpc(Name(NetworkMessages::NetworkEventOnAIAdded), this, &CarController::OnAIAdded);
    v.RegisterRpc(Name(NetworkMessages::NetworkEventOnUpdateScoreboard), this, &CarController::OnUpdateScoreboard);
    v.RegisterRpc(Name(NetworkMessages::NetworkEventOnAIRemoved), this, &CarController::OnAIRemoved);
}

void CarController::SetAutoPilot(const std::string& nickname, TargetProvider targetProvider) {
    if (!targetProvider) return;
    if (!EngageAutoPilot(std::move(targetProvider))) return;
    NetworkView* v = view.Get();
    if (!v) return;
    v->RemoteCall(Name(NetworkMessages::NetworkEventOnUpdateNicknameDisplay), RpcTarget::AllBufferedViaServer, nickname);
    // Buffered, so that a player who joins later lists the car too; the room drops the call
    // with the car.
    v->RemoteCall(Name(NetworkMessages::NetworkEventOnAIAdded), RpcTarget::AllBuffered, nickname);
}

void CarController::TakeOverAutoPilot(TargetProvider targetProvider) {
    if (!targetProvider) return;
    if (!EngageAutoPilot(std::move(targetProvider))) return;
    // A player who joined after the old master had gone, but before the room noticed, was told
    // no score by anyone: the score the car carries on from goes to every peer once more.
    const CarScorer* scorer = GetComponent<CarScorer>();
    const auto score = scorer ? static_cast<std::int32_t>(scorer->score) : announcedScore_;
    if (NetworkView* v = view.Get()) v->RemoteCall(Name(NetworkMessages::NetworkEventOnUpdateScoreboard), RpcTarget::All, score);
}

bool CarController::EngageAutoPilot(TargetProvider targetProvider) {
    NetworkView* v = view.Get();
    if (v && !v->IsMine()) {
        Debug::LogWarning(gameObject().GetName() + ": no autopilot on a peer that does not control the car");
        return false;
    }
    targetProvider_ = std::move(targetProvider);
    if (autoPilot_) return true;  // already driving here: only the provider changes
    autoPilot_ = true;
    destroyRequested_ = false;

    if (auto* input = GetComponent<CarInput>()) input->SetEnabled(false);
    CarMovement* movement = GetComponent<CarMovement>();
    if (movement) movement->SetEnabled(false);
    // A copy of a room-owned car kept these disabled; a car made here has them enabled.
    if (auto* inflictor = GetComponent<CarDamageInflictor>()) inflictor->SetEnabled(true);
    if (CarScorer* scorer = GetComponent<CarScorer>()) {
        scorer->banksIntoSaveRecord = false;
        scorer->score = std::max(scorer->score, announcedScore_);
        scorer->SetEnabled(true);
        scorer->OnTotalPointsUpdated.Add(Callback<int>(this, &CarController::OnAutoPilotScore));
    }
    if (auto* health = GetComponent<CarHealth>()) health->OnDeath.Add(Callback<>(this, &CarController::OnAutoPilotDeath));
    ListenToCarContacts(true);
    // Under physics on this peer from now on; upright and on its plane, as a driven car is once
    // out of its garage, as soon as it stands on the ground (ChaseStep).
    if (auto* rb = GetComponent<Rigidbody>()) rb->isKinematic = false;

    NavMeshAgent* agent = GetComponent<NavMeshAgent>();
    if (!agent) agent = AddComponent<NavMeshAgent>();
    agent->SetEnabled(true);
    agent->isStopped = false;
    agent->speed = movement ? movement->maxSpeed : CarMovement().maxSpeed;
    agent_ = agent;
    OnDoUpdate = [this] { ChaseStep(); };
    return true;
}

// Undoes EngageAutoPilot on a peer that no longer controls the car: it goes back to being a
// copy that follows the streamed state.
void CarController::StopAutoPilot() {
    if (!autoPilot_) return;
    autoPilot_ = false;
    OnDoUpdate = nullptr;
    targetTransform.Reset();
    targetProvider_ = nullptr;
    if (CarScorer* scorer = GetComponent<CarScorer>()) {
        scorer->OnTotalPointsUpdated.Remove(Callback<int>(this, &CarController::OnAutoPilotScore));
        scorer->SetEnabled(false);
    }
    if (auto* inflictor = GetComponent<CarDamageInflictor>()) inflictor->SetEnabled(false);
    if (auto* health = GetComponent<CarHealth>()) health->OnDeath.Remove(Callback<>(this, &CarController::OnAutoPilotDeath));
    ListenToCarContacts(false);
    if (NavMeshAgent* agent = agent_.Get()) {
        agent->ResetPath();
        agent->SetEnabled(false);
    }
    if (auto* rb = GetComponent<Rigidbody>()) rb->isKinematic = true;
}

void CarController::ChaseStep() {
    const NetworkView* v = view.Get();
    if (v && !v->IsMine()) {
        StopAutoPilot();
        return;
    }
    // Its movement, which is off, still rights it when it lies overturned; until then the agent
    // does not drive it (no wheels on the ground) but brakes it, so that it comes to rest.
    if (CarMovement* movement = GetComponent<CarMovement>()) movement->RightWhenOverturned(Time::deltaTime());
    if (NavMeshAgent* agent = agent_.Get()) agent->isStopped = CarMovement::IsOverturned(gameObject());
    // Its own movement, which would do this, is off. The constraints hold the height the car
    // has when they come, so not before it stands on the ground (a car that drove out of its
    // garage a frame ago is still dropping off the garage floor).
    if (auto* rb = GetComponent<Rigidbody>();
        rb && (rb->constraints & CarMovement::kFreeDrivingConstraints) != CarMovement::kFreeDrivingConstraints &&
        CarMovement::StandsOnGround(gameObject()))
        rb->constraints |= CarMovement::kFreeDrivingConstraints;
    if (Transform* t = targetTransform.Get(); t && t->gameObject().activeInHierarchy()) {
        if (NavMeshAgent* agent = agent_.Get()) {
            BackOffWhenPressingSlowly(*agent, t->gameObject());
            agent->SetDestination(t->position());
        }
        return;
    }
    targetTransform.Reset();
    if (destroyRequested_) return;
    GameObject* target = targetProvider_ ? targetProvider_() : nullptr;
    if (!target) {
        // Nobody left to chase: the car leaves the room, and its row the scoreboards.
        destroyRequested_ = true;
        if (NetworkView* mine = view.Get())
            mine->RemoteCall(Name(NetworkMessages::NetworkEventOnAIRemoved), RpcTarget::All);
        if (!vx::room::Network::Destroy(&gameObject())) Destroy(&gameObject());
        return;
    }
    if (target == &gameObject()) return;  // asked again next frame
    targetTransform = &target->transform();
}

// A ram hurts only at the car's ram speed, and only when a contact begins: a chaser that keeps
// pressing against its target below that speed (pushed back by it, held by it against a wall,
// or following it as it turns away) deals nothing, however long they touch. So it backs off
// long enough for the contact to end and for a run-up, and then comes on again.
void CarController::BackOffWhenPressingSlowly(NavMeshAgent& agent, const GameObject& target) {
    const auto* inflictor = GetComponent<CarDamageInflictor>();
    const auto* rb = GetComponent<Rigidbody>();
    const double now = Time::time();
    const bool touching = std::any_of(touching_.begin(), touching_.end(), [&](const Ref<GameObject>& c) { return c.Get() == &target; });
    if (!inflictor || !rb || !touching || agent.isBackingOff() ||
        glm::length(rb->velocity()) >= inflictor->speedValueRequirement) {
        pressingSince_ = -1;
        return;
    }
    if (pressingSince_ < 0) pressingSince_ = now;
    if (now - pressingSince_ < kPressingSeconds) return;
    pressingSince_ = -1;
    agent.BackOff(kRunUpSeconds);
}

void CarController::ListenToCarContacts(bool on) {
    const GameObject* car = &gameObject();
    const Callback<vx::engine::Collision> enter(this, &CarController::OnCarContactEnter);
    const Callback<vx::engine::Collision> exit(this, &CarController::OnCarContactExit);
    touching_.clear();
    pressingSince_ = -1;
    if (on) {
        VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactPlayerEnter, enter);
        VexMessagingExtensions::AddEventListener(car, GameMessages::EventOnCarContactPlayerExit, exit);
    } else {
        VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactPlayerEnter, enter);
        VexMessagingExtensions::RemoveEventListener(car, GameMessages::EventOnCarContactPlayerExit, exit);
    }
}

void CarController::OnCarContactEnter(const vx::engine::Collision& c) {
    if (c.gameObject) touching_.emplace_back(c.gameObject);
}

// The record names no car when the other one is gone by then: those entries read empty.
void CarController::OnCarContactExit(const vx::engine::Collision& c) {
    std::erase_if(touching_, [&](const Ref<GameObject>& t) { return !t || t.Get() == c.gameObject; });
}

void CarController::OnAutoPilotScore(int total) {
    if (NetworkView* v = view.Get())
        v->RemoteCall(Name(NetworkMessages::NetworkEventOnUpdateScoreboard), RpcTarget::All, static_cast<std::int32_t>(total));
}

void CarController::OnAutoPilotDeath() {
    OnDoUpdate = nullptr;
    if (NavMeshAgent* agent = agent_.Get()) agent->isStopped = true;
    if (NetworkView* v = view.Get()) v->RemoteCall(Name(NetworkMessages::NetworkEventOnAIRemoved), RpcTarget::All);
}

int CarController::ViewId() const {
    const NetworkView* v = view.Get();
    return v ? v->GetViewId() : 0;
}

void CarController::OnAIAdded(const std::string& nickname) {
    aiListed_ = true;
    VexMessaging::BroadcastGlobalEvent(GameMessages::EventOnAIAdded, ViewId(), std::string(nickname));
}

void CarController::OnUpdateScoreboard(std::int32_t score) {
    announcedScore_ = score;
    VexMessaging::BroadcastGlobalEvent(GameMessages::EventOnAIScoreUpdated, ViewId(), static_cast<int>(score));
}

void CarController::OnAIRemoved() {
    if (!aiListed_) return;  // told twice (death, then no target), or never listed here
    aiListed_ = false;
    VexMessaging::BroadcastGlobalEvent(GameMessages::EventOnAIRemoved, ViewId());
}

// The score reaches a player who joins later: the buffered "OnAIAdded" lists the car for them
// with no score yet.
void CarController::OnPlayerConnected(const vx::room::NetworkPlayer& player) {
    if (!autoPilot_) return;
    if (NetworkView* v = view.Get())
        v->RemoteCallTo(player.actor, Name(NetworkMessages::NetworkEventOnUpdateScoreboard), announcedScore_);
}

// A computer-driven car that goes without its "OnAIRemoved" arriving (the room destroys the
// object first, and a call for an object that is gone is dropped) still leaves the scoreboard.
void CarController::OnDestroy() { OnAIRemoved(); }

}  // namespace Vexbrum
