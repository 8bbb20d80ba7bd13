/*
 * Keeps a car's health by splitting each change into a request and its application. AddHealth and
 * ReduceHealth check the amount, send a remote call and raise a predicted event; the stored value
 * moves only in the handlers registered in Awake. On the owner's peer a request goes out to the
 * whole room, whereas elsewhere it goes to the car's controller as an inform call, whose handler
 * feeds it back into the same public method. Handlers check both sender and amount before they
 * act.
 */
#include "car/CarHealth.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "net/NetworkMessages.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkView.h"

namespace Vexbrum {

using namespace vx::engine;
using vx::room::MessageInfo;
using vx::room::NetworkView;
using vx::room::RpcTarget;

VX_REGISTER(CarHealth)

void CarHealth::Describe(Describer<CarHealth>& d) {
    d.Requires("NetworkView");
    d.Field("initialValue", &CarHealth::initialValue).Range(1, 100000);
    d.Field("onAddedHealth", &CarHealth::onAddedHealth);
    d.Field("onReducedHealth", &CarHealth::onReducedHealth);
    d.Field("onInitHealth", &CarHealth::onInitHealth);
    d.Field("currentValue", &CarHealth::currentValue).InspectOnly();
    d.Field("maxValue", &CarHealth::maxValue).InspectOnly();
    d.Field("isDead", &CarHealth::isDead).InspectOnly();
    d.Method("AddHealth", &CarHealth::AddHealth);
}

void CarHealth::Awake() {
    view_ = GetComponent<NetworkView>();
    NetworkView* view = view_.Get();
    if (!view) {
        Debug::LogError(gameObject().GetName() + ": CarHealth needs a NetworkView; health stays uninitialised");
        // Returning here leaves nothing registered, and later requests raise their predicted
        // events without sending anything.
        return;
    }
    view->RegisterRpc(std::string(NetworkMessages::NetworkEventOnInitHealth), this, &CarHealth::OnInitHealthCall);
    view->RegisterRpc(std::string(NetworkMessages::NetworkEventOnAddHealth), this, &CarHealth::OnAddHealthCall);
    view->RegisterRpc(std::string(NetworkMessages::NetworkEventOnReduceHealth), this, &CarHealth::OnReduceHealthCall);
    view->RegisterRpc(std::string(NetworkMessages::NetworkEventOnInformAddHealth), this,
                      &CarHealth::OnInformAddHealthCall);
    view->RegisterRpc(std::string(NetworkMessages::NetworkEventOnInformReduceHealth), this,
                      &CarHealth::OnInformReduceHealthCall);
    // A networked object is awoken once its view knows its owner, so only the real owner
    // sends the initialisation; it applies when the call comes back, like every change.
    if (view->IsMine()) InitHealth();
}

bool CarHealth::IsOwner() const {
    const NetworkView* view = view_.Get();
    return view && view->IsMine();
}

bool CarHealth::ValidAmount(float v, const char* call) {
    // Zero passes, while NaN and infinities do not; a NaN would stick in the health, since
    // arithmetic on it gives NaN again.
    if (std::isfinite(v) && v >= 0) return true;
    Debug::LogWarning(std::string("CarHealth: dropped ") + call + " with amount " + std::to_string(v));
    return false;
}

bool CarHealth::FromOwner(const MessageInfo& info, const char* call) const {
    const NetworkView* view = view_.Get();
    // These cases offer no fixed owner to compare with: no view, a view id of 0, or a room-owned
    // car. The call is then accepted from any sender.
    if (!view || view->GetViewId() == 0 || view->IsRoomOwned()) return true;
    if (info.sender == view->GetOwnerActor()) return true;
    Debug::LogWarning(gameObject().GetName() + ": dropped " + call + " from actor " + std::to_string(info.sender) +
                      ", not the car's owner " + std::to_string(view->GetOwnerActor()));
    return false;
}

void CarHealth::InitHealth() {
    if (NetworkView* view = view_.Get(); view && view->IsMine())
        view->RemoteCall(std::string(NetworkMessages::NetworkEventOnInitHealth), RpcTarget::AllBufferedViaServer,
                         initialValue);
}

void CarHealth::AddHealth(float heal) {
    if (!ValidAmount(heal, "AddHealth")) return;
    if (NetworkView* view = view_.Get()) {
        if (view->IsMine())
            view->RemoteCall(std::string(NetworkMessages::NetworkEventOnAddHealth), RpcTarget::AllBufferedViaServer,
                             heal);
        else
            view->RemoteCallTo(view->GetControllerActor(), std::string(NetworkMessages::NetworkEventOnInformAddHealth),
                               heal);
    }
    // The event reports a forecast while currentValue stays put: at 90 of 100, a heal of 30 shows
    // 100, and the stored value is still 90 until the owner's call arrives.
    onAddedHealth.Invoke(std::clamp(currentValue + heal, 0.0f, maxValue), maxValue);
}

bool CarHealth::ReduceHealth(float damage) {
    if (!ValidAmount(damage, "ReduceHealth")) return false;
    if (NetworkView* view = view_.Get()) {
        if (view->IsMine())
            view->RemoteCall(std::string(NetworkMessages::NetworkEventOnReduceHealth),
                             RpcTarget::AllBufferedViaServer, damage);
        else
            view->RemoteCallTo(view->GetControllerActor(),
                               std::string(NetworkMessages::NetworkEventOnInformReduceHealth), damage);
    }
    // Forecasts start from the stored value, so requests still in flight do not add up: at 100,
    // two quick hits of 60 each predict 40 and both return false, yet the car dies once both are
    // applied.
    const float predicted = std::clamp(currentValue - damage, 0.0f, maxValue);
    onReducedHealth.Invoke(predicted, maxValue);
    return predicted <= 0;
}

bool CarHealth::ReduceHealth(float damage, const Vector3& hitPoint) {
    if (ReduceHealth(damage)) return true;
    OnHitAt.Invoke(hitPoint);
    return false;
}

void CarHealth::OnInitHealthCall(float value, const MessageInfo& info) {
    if (!FromOwner(info, "OnInitHealth")) return;
    if (!std::isfinite(value) || value <= 0) {
        Debug::LogWarning(gameObject().GetName() + ": dropped OnInitHealth with value " + std::to_string(value));
        return;
    }
    currentValue = maxValue = value;
    isDead = false;
    initialized_ = true;
    onInitHealth.Invoke(value, value);
}

void CarHealth::OnAddHealthCall(float heal, const MessageInfo& info) {
    if (!FromOwner(info, "OnAddHealth")) return;
    if (isDead || !ValidAmount(heal, "OnAddHealth")) return;
    currentValue = std::clamp(currentValue + heal, 0.0f, maxValue);
    onAddedHealth.Invoke(currentValue, maxValue);
}

void CarHealth::OnReduceHealthCall(float damage, const MessageInfo& info) {
    if (!FromOwner(info, "OnReduceHealth")) return;
    if (isDead || !ValidAmount(damage, "OnReduceHealth")) return;
    // Overkill is cut to 0: with 15 left, 40 damage gives -25, stored as 0. Both fields are
    // settled before OnDeath runs, so its handlers see a dead car at exactly 0; the health event
    // follows after them.
    currentValue -= damage;
    if (currentValue <= 0) {
        currentValue = 0;
        isDead = true;
        OnDeath.Invoke();
    }
    onReducedHealth.Invoke(currentValue, maxValue);
}

bool CarHealth::PlausibleRequest(float amount, const MessageInfo& info, const char* call) const {
    const NetworkView* view = view_.Get();
    // This peer's own number is refused as sender below, because the owner changes its car through
    // AddHealth and ReduceHealth directly, not by an inform call.
    const int32_t self = vx::room::Network::GetLocalPlayer().actor;
    std::string why;
    // maxValue is 0 until initialisation, so initialValue supplies the ceiling before then. With
    // both at 100, a request for 100 passes and one for 101 is dropped.
    if (!std::isfinite(amount) || amount < 0 || amount > std::max(maxValue, initialValue)) {
        why = "an amount of " + std::to_string(amount);
    } else if (info.sender == self || !vx::room::Network::FindPlayer(info.sender)) {
        why = "actor " + std::to_string(info.sender) + ", not another player in the room";
    }
    if (why.empty()) return true;
    Debug::LogWarning(gameObject().GetName() + ": dropped " + call + " of view " + std::to_string(view ? view->GetViewId() : 0) +
                      " from " + why);
    return false;
}

// Asked by a peer that does not own the car; only the owner acts on it.
void CarHealth::OnInformAddHealthCall(float heal, const MessageInfo& info) {
    // Going through AddHealth turns the request into a room-wide call sent by the owner, the one
    // sender FromOwner accepts for a player-owned car.
    if (IsOwner() && PlausibleRequest(heal, info, "OnInformAddHealth")) AddHealth(heal);
}

void CarHealth::OnInformReduceHealthCall(float damage, const MessageInfo& info) {
    // The owner's listeners hear of the hit twice: the prediction raised here, then the applied
    // value when its own call comes back.
    if (IsOwner() && PlausibleRequest(damage, info, "OnInformReduceHealth")) ReduceHealth(damage);
}

}  // namespace Vexbrum
