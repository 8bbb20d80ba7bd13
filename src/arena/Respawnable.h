#pragma once
// Respawnable: brings a Destructable object back `respawnTime` seconds after its destruction,
// at the same moment on every peer: each peer times the return from the room time stamp of the
// destruction call, so a peer that replays the buffered destruction later does not wait again.
// Every peer runs the timer; only the object's controller (the master for room-owned objects,
// so the new master after a migration) announces the return, with "OnRespawn" buffered via
// the server, and every copy turns available when that call arrives. A peer whose timer ran
// out while another controlled the object (its master gone, but not yet replaced) announces
// the overdue return as soon as the object passes to it.
//
// Bad input: an "OnRespawn" from a peer that is not the owner of an owned object is logged and
// dropped (for room-owned objects, which change master, any peer's is accepted: the master of
// the time cannot be checked on replay).

#include "car/CallbackList.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "roomservice/NetworkCallbacks.h"

namespace vx::room {
class NetworkView;
struct MessageInfo;
}  // namespace vx::room

namespace Vexbrum {

class Destructable;

class Respawnable : public vx::engine::Component, public vx::room::NetworkCallbacks {
    VX_TYPE(Respawnable, vx::engine::Component)
public:
    float respawnTime = 10;  // seconds from destruction to return; 0 or less: never
    vx::engine::Ref<Destructable> destructable;
    CallbackList<> OnRespawnObject;

    // On the controller: announces the return; elsewhere nothing.
    void Respawn();
    void SetRespawnAction(const CallbackList<>::Listener& action) { OnRespawnObject.Add(action); }
    void RemoveRespawnAction(const CallbackList<>::Listener& action) { OnRespawnObject.Remove(action); }
    // Seconds until the return of an object destroyed at room time `destroyedAt`, seen at room
    // time `now` (negative when it is overdue).
    static float RespawnDelay(float respawnTime, double destroyedAt, double now);

    // Remote call "OnRespawn".
    void OnRespawn(const vx::room::MessageInfo& info);

    void OnMasterClientSwitched(const vx::room::NetworkPlayer& newMaster) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(vx::engine::Describer<Respawnable>& d);

private:
    void OnObjectDestroyed(double timestamp);
    vx::engine::Ref<vx::room::NetworkView> view_;
    bool owed_ = false;  // the timer ran out while another peer controlled the object
};

}  // namespace Vexbrum
