/*
 * Carries a destruction request to the peer that controls the object and applies the result when
 * it comes back. Destroy either announces the destruction or passes the request on to the
 * controller, where OnInformDestroy calls Destroy again; the state changes in OnDestroyed.
 */
#include "arena/Destructable.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "net/NetworkMessages.h"
#include "roomservice/NetworkView.h"

namespace Vexbrum {

using namespace vx::engine;
using vx::room::MessageInfo;
using vx::room::NetworkView;
using vx::room::RpcTarget;

VX_REGISTER(Destructable)

void Destructable::Describe(Describer<Destructable>& d) {
    d.Requires("NetworkView");
    d.Field("isDestroyed", &Destructable::isDestroyed).InspectOnly();
    d.Method("Destroy", &Destructable::Destroy);
}

void Destructable::Awake() {
    view_ = GetComponent<NetworkView>();
    if (NetworkView* v = view_.Get()) {
        // Registered under the same names that Destroy sends; a call and its handler meet only
        // through that name.
        v->RegisterRpc(std::string(NetworkMessages::NetworkEventOnDestroy), this, &Destructable::OnDestroyed);
        v->RegisterRpc(std::string(NetworkMessages::NetworkEventOnInformDestroy), this, &Destructable::OnInformDestroy);
    } else {
        Debug::LogError(gameObject().GetName() + ": Destructable needs a NetworkView");
    }
}

void Destructable::OnEnable() { isDestroyed = false; }

void Destructable::Destroy() {
    if (isDestroyed) return;
    NetworkView* v = view_.Get();
    if (!v) return;
    if (v->IsMine())
        v->RemoteCall(std::string(NetworkMessages::NetworkEventOnDestroy), RpcTarget::AllBufferedViaServer);
    else
        v->RemoteCallTo(v->GetControllerActor(), std::string(NetworkMessages::NetworkEventOnInformDestroy));
}

void Destructable::OnDestroyed(const MessageInfo& info) {
    // Set before the listeners run, so one that asks IsDestroyed already gets true.
    isDestroyed = true;
    if (!OnDestroyObject.HasListeners()) {
        // Qualified because the member Destroy hides the engine's function of that name inside
        // this class.
        vx::engine::Destroy(&gameObject());
        return;
    }
    OnDestroyObject.Invoke(info.timestamp);
}

void Destructable::OnInformDestroy(const MessageInfo& info) {
    const NetworkView* v = view_.Get();
    if (!v || !v->IsMine()) {
        Debug::LogWarning(gameObject().GetName() + ": dropped OnInformDestroy from actor " + std::to_string(info.sender) +
                          ": this peer does not control the object");
        return;
    }
    // This peer is the controller here, so Destroy takes its announcing branch; a request for an
    // object already destroyed ends there without a call.
    Destroy();
}

}  // namespace Vexbrum
