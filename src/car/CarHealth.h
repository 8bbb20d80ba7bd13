#pragma once
// CarHealth: a car's health, identical on every peer of the room. Only the peer that owns the
// car changes it, by buffered calls routed via the server that every peer (late joiners too)
// applies in the same order; the owner's own copy changes only when its call comes back. A
// peer that does not own the car asks the owner with an "inform" call. Every request raises
// the local health event at once with a predicted value, so the requester's display reacts
// before the change has travelled; the stored value is not touched by a request.
//
// Life of one copy: uninitialised -> "OnInitHealth" (alive, full) -> damaged / healed -> dead
// (health exactly 0, OnDeath raised once). A dead copy ignores further changes; only a new
// "OnInitHealth" revives it.
//
// Remote arguments are 32-bit floats; a call with another argument type, a value that is not
// finite, a negative amount, or a lasting change sent by a peer that does not own the car, is
// logged and dropped and the health stays as it was. The owner acts on an "inform" request only
// when it is plausible: from another player in the room, for no more than the car's full
// health (no single hit or heal of the game comes near it).

#include "car/CallbackList.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"

namespace vx::room {
class NetworkView;
struct MessageInfo;
}  // namespace vx::room

namespace Vexbrum {

class CarHealth : public vx::engine::Component {
    VX_TYPE(CarHealth, vx::engine::Component)
public:
    float initialValue = 100;  // starting and maximum health (per car template)
    float currentValue = 0;    // 0 to maxValue
    float maxValue = 0;        // set from initialValue by the initialisation call

    vx::engine::Event<float, float> onAddedHealth;    // (current, max) after healing, predicted or applied
    vx::engine::Event<float, float> onReducedHealth;  // (current, max) after damage, predicted or applied
    vx::engine::Event<float, float> onInitHealth;     // (current, max) when initialised
    CallbackList<> OnDeath;                           // once, when health reaches 0
    CallbackList<vx::engine::Vector3> OnHitAt;        // hit point of a ramming hit that does not kill
    bool isDead = false;

    float Value() const { return currentValue; }
    bool IsInitialized() const { return initialized_; }

    // Requests; see the header comment.
    void AddHealth(float heal);
    // Returns the predicted death: this peer's current value minus the damage is 0 or below.
    bool ReduceHealth(float damage);
    // The same; raises OnHitAt(hitPoint) when the prediction is not death.
    bool ReduceHealth(float damage, const vx::engine::Vector3& hitPoint);
    // The owner sends the initialisation call (done when the car is set up).
    void InitHealth();

    // Remote calls (registered on the car's network view).
    // The lasting changes are accepted only from the car's owner (for a room-owned car, which
    // changes master, from any peer: the master of the time cannot be checked on replay).
    void OnInitHealthCall(float value, const vx::room::MessageInfo& info);
    void OnAddHealthCall(float heal, const vx::room::MessageInfo& info);
    void OnReduceHealthCall(float damage, const vx::room::MessageInfo& info);
    void OnInformAddHealthCall(float heal, const vx::room::MessageInfo& info);
    void OnInformReduceHealthCall(float damage, const vx::room::MessageInfo& info);

    void Awake() override;

    static void Describe(vx::engine::Describer<CarHealth>& d);

private:
    bool IsOwner() const;
    static bool ValidAmount(float v, const char* call);
    bool FromOwner(const vx::room::MessageInfo& info, const char* call) const;
    // Whether the owner should act on an inform request (see the header comment).
    bool PlausibleRequest(float amount, const vx::room::MessageInfo& info, const char* call) const;

    vx::engine::Ref<vx::room::NetworkView> view_;
    bool initialized_ = false;
};

}  // namespace Vexbrum
