#pragma once
// Destructable: marks a networked object as used up ("destroyed") on every peer of the room,
// through its owner, and tells its listeners the room time at which that happened.
//
// Only the object's controller (its owner; the master for room-owned pickups) announces a
// destruction, with "OnDestroyed" buffered and routed via the server, so every copy (late
// joiners too) applies it in the same order, the owner's own when the call comes back. Any
// other peer asks the owner with "OnInformDestroy". `isDestroyed` is set only when
// "OnDestroyed" arrives, so every request made before that reaches the owner.
//
// Life of one copy: available -> destroyed ("OnDestroyed": listeners told the call's room
// time stamp; with no listeners the scene object itself is removed on this peer) -> available
// again (Reset, by the respawn call or when the component is enabled).
//
// Bad input: an "OnInformDestroy" that reaches a peer which does not control the object (a
// stale or forged request) is logged and dropped. Argument types are checked by the room layer.

#include "car/CallbackList.h"
#include "engine/Component.h"

namespace vx::room {
class NetworkView;
struct MessageInfo;
}  // namespace vx::room

namespace Vexbrum {

class Destructable : public vx::engine::Component {
    VX_TYPE(Destructable, vx::engine::Component)
public:
    bool isDestroyed = false;
    CallbackList<double> OnDestroyObject;  // room time stamp of the destruction, seconds

    bool IsDestroyed() const { return isDestroyed; }
    // Asks for the object to be marked destroyed; nothing when it already is.
    void Destroy();
    void SetDestroyAction(const CallbackList<double>::Listener& action) { OnDestroyObject.Add(action); }
    void RemoveDestroyAction(const CallbackList<double>::Listener& action) { OnDestroyObject.Remove(action); }
    void Reset() { isDestroyed = false; }

    // Remote calls on the object's network view.
    void OnDestroyed(const vx::room::MessageInfo& info);
    void OnInformDestroy(const vx::room::MessageInfo& info);

    void Awake() override;
    void OnEnable() override;
    static void Describe(vx::engine::Describer<Destructable>& d);

private:
    vx::engine::Ref<vx::room::NetworkView> view_;
};

}  // namespace Vexbrum
