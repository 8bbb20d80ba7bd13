/*
 * Sets a car up according to who controls it. Awake runs InitializeCar, which finds the network
 * view, registers the remote calls, then either sends the stored nickname (owner) or switches off
 * the driving components (copy), and finally announces the car globally. Nicknames arriving over
 * the network pass a sender check before onSetPlayerNickname fires. Update only forwards to
 * OnDoUpdate, the hook through which the autopilot drives.
 */
#include "car/CarController.h"

#include "car/CarDamageInflictor.h"
#include "car/CarInput.h"
#include "car/CarMovement.h"
#include "car/CarScorer.h"
#include "app/PlayerPrefKeys.h"
#include "core/GameMessages.h"
#include "core/VexMessaging.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "net/NetworkMessages.h"
#include "roomservice/NetworkView.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessaging;
using vx::room::NetworkView;
using vx::room::RpcTarget;

VX_REGISTER(CarController)

void CarController::Describe(Describer<CarController>& d) {
    d.Requires("NetworkView");
    d.Field("onSetPlayerNickname", &CarController::onSetPlayerNickname);
    d.Field("view", &CarController::view);
    d.Field("targetTransform", &CarController::targetTransform).InspectOnly();
}

void CarController::Awake() { InitializeCar(); }

void CarController::InitializeCar() {
    if (!view) view = GetComponent<NetworkView>();
    if (NetworkView* v = view.Get()) {
        // Registered for owner and copy alike, and before the owner sends this same call below.
        v->RegisterRpc(std::string(NetworkMessages::NetworkEventOnUpdateNicknameDisplay), this,
                       &CarController::OnUpdateNicknameDisplay);
        RegisterAutoPilotCalls(*v);
        if (v->IsMine()) {
            // The fallback covers a missing key only: a nickname stored as an empty string is
            // still sent as it is.
            const std::string nickname = Prefs::HasKey(PlayerPrefKeys::NicknameInputFieldPreferenceKey)
                                             ? Prefs::GetString(PlayerPrefKeys::NicknameInputFieldPreferenceKey)
                                             : std::string(kNoName);
            v->RemoteCall(std::string(NetworkMessages::NetworkEventOnUpdateNicknameDisplay),
                          RpcTarget::AllBufferedViaServer, nickname);
        } else {
            DropOwnerOnlyComponents();
        }
    }
    // Comes last, so listeners find the calls registered and a copy's driving components already
    // disabled. A car without a view is announced too.
    VexMessaging::BroadcastGlobalEvent(GameMessages::EventOnCarInitialized, &gameObject());
}

// Disabled at once (so they run nothing in the frame the copy arrives in), destroyed at the
// end of the frame. A room-owned car keeps them disabled: whoever becomes master takes the car
// over with them.
void CarController::DropOwnerOnlyComponents() {
    const NetworkView* v = view.Get();
    const bool keep = v && v->IsRoomOwned();
    auto drop = [keep](Component* c) {
        if (!c) return;
        c->SetEnabled(false);
        if (!keep) Destroy(c);
    };
    drop(GetComponent<CarInput>());
    drop(GetComponent<CarScorer>());
    drop(GetComponent<CarDamageInflictor>());
    drop(GetComponent<CarMovement>());
}

void CarController::OnUpdateNicknameDisplay(const std::string& nickname, const vx::room::MessageInfo& info) {
    // The sender is compared only when the view has a nonzero id and the car is not room-owned.
    // For a car owned by actor 2, a call from actor 3 is logged and dropped, and one from actor 2
    // goes through.
    if (const NetworkView* v = view.Get(); v && v->GetViewId() != 0 && !v->IsRoomOwned() && info.sender != v->GetOwnerActor()) {
        vx::engine::Debug::LogWarning(gameObject().GetName() + ": dropped OnUpdateNicknameDisplay from actor " + std::to_string(info.sender) +
                          ", not the car's owner " + std::to_string(v->GetOwnerActor()));
        return;
    }
    onSetPlayerNickname.Invoke(nickname);
}

void CarController::Update() {
    // The test is needed because calling an empty std::function throws.
    if (OnDoUpdate) OnDoUpdate();
}

// Goes out on deactivation as well as removal, so a listener must not take the object for
// destroyed. The initialized event is tied to Awake, and nothing here repeats it when the car is
// enabled again.
void CarController::OnDisable() { VexMessaging::BroadcastGlobalEvent(GameMessages::EventOnCarDestroyed, &gameObject()); }

}  // namespace Vexbrum
