/*
 * Times a destroyed object's return by the room clock and restores it when the matching remote
 * call arrives. The Destructable's destroy callback starts a timer, the timer calls Respawn, and
 * only a peer whose view is its own sends the call; OnRespawn then resets the copy that receives
 * it. owed_ carries an unannounced return across a change of master and is cleared by an accepted
 * call.
 */
#include "arena/Respawnable.h"

#include "arena/Destructable.h"
#include "core/ComponentExtensions.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "net/NetworkMessages.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkView.h"

namespace Vexbrum {

using namespace vx::engine;
using VexScripts::Events::Callback;
using vx::room::MessageInfo;
using vx::room::NetworkView;
using vx::room::RpcTarget;

VX_REGISTER(Respawnable)

void Respawnable::Describe(Describer<Respawnable>& d) {
    d.Requires("NetworkView");
    d.Requires("Destructable");
    d.Field("respawnTime", &Respawnable::respawnTime);
    d.Field("destructable", &Respawnable::destructable);
}

void Respawnable::Awake() {
    VexScripts::ComponentExtensions::InitializeComponentVar(*this, destructable);
    view_ = GetComponent<NetworkView>();
    if (NetworkView* v = view_.Get())
        v->RegisterRpc(std::string(NetworkMessages::NetworkEventOnRespawn), this, &Respawnable::OnRespawn);
}

void Respawnable::OnEnable() {
    if (Destructable* d = destructable.Get()) d->SetDestroyAction(Callback<double>(this, &Respawnable::OnObjectDestroyed));
}

void Respawnable::OnDisable() {
    // The callback is built from the same object and method as in OnEnable; change one and the
    // other must follow.
    if (Destructable* d = destructable.Get())
        d->RemoveDestroyAction(Callback<double>(this, &Respawnable::OnObjectDestroyed));
}

// With respawnTime 10 and destruction at room time 100, a peer at 104 gets 10 - 4 = 6 seconds. At
// 115 it gets -5, which OnObjectDestroyed raises to 0.
float Respawnable::RespawnDelay(float respawnTime, double destroyedAt, double now) {
    return static_cast<float>(static_cast<double>(respawnTime) - (now - destroyedAt));
}

void Respawnable::OnObjectDestroyed(double timestamp) {
    if (respawnTime <= 0) return;
    const float wait = RespawnDelay(respawnTime, timestamp, vx::room::Network::Time());
    VexScripts::ComponentExtensions::ExecuteOnTimer(*this, wait > 0 ? wait : 0.0f, [this] { Respawn(); });
}

void Respawnable::Respawn() {
    NetworkView* v = view_.Get();
    owed_ = v && !v->IsMine();
    if (v && v->IsMine()) v->RemoteCall(std::string(NetworkMessages::NetworkEventOnRespawn), RpcTarget::AllBufferedViaServer);
}

void Respawnable::OnMasterClientSwitched(const vx::room::NetworkPlayer&) {
    const Destructable* d = destructable.Get();
    const NetworkView* v = view_.Get();
    // The IsDestroyed test keeps a stale debt from announcing a return for an object that is
    // already back.
    if (owed_ && d && d->IsDestroyed() && v && v->IsMine()) Respawn();
}

void Respawnable::OnRespawn(const MessageInfo& info) {
    const NetworkView* v = view_.Get();
    if (v && v->GetViewId() != 0 && !v->IsRoomOwned() && info.sender != v->GetOwnerActor()) {
        Debug::LogWarning(gameObject().GetName() + ": dropped OnRespawn from actor " + std::to_string(info.sender) +
                          ", not the object's owner");
        return;
    }
    owed_ = false;
    if (Destructable* d = destructable.Get()) d->Reset();
    OnRespawnObject.Invoke();
}

}  // namespace Vexbrum
