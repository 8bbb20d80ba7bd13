#pragma once
// CarController: sets a new car up on each peer, when it is created (Awake): the owner sends
// the car's nickname to every peer (buffered, so late joiners show it too); a copy of another
// peer's car drops the components only the driving peer runs (CarInput, CarMovement,
// CarDamageInflictor, CarScorer), keeping health, knockback, contact classification, remote
// smoothing and presentation. Then it announces the car on the global hub
// ("EventOnCarInitialized"), and "EventOnCarDestroyed" when it is disabled (removed or
// deactivated). Each frame it runs OnDoUpdate when set (the autopilot sets it).
//
// Autopilot (CarAutoPilot.cpp), on the peer that controls the car (the room master for a
// computer-driven, room-owned car): SetAutoPilot turns the touch input and the physics driving
// off and hands the car to a navigation agent that chases the targets a provider picks; the
// car keeps its contact, damage, health, knockback and scorer, so it rams, deals damage,
// earns points and is knocked back like any car. A ram hurts only as a contact begins, at the
// car's ram speed: a chaser that keeps pressing against its target more slowly (pushed back by
// it, held against it by a wall, following it as it turns away) backs off for a run-up. Its
// arrival ("OnAIAdded", buffered so late joiners list it too), its score
// ("OnUpdateScoreboard", and again to each player who joins) and its death ("OnAIRemoved")
// reach every peer's scoreboard through the global events
// "EventOnAIAdded", "EventOnAIScoreUpdated" and "EventOnAIRemoved". A computer-driven car's
// points never reach the local save record. When the master role moves, the new master calls
// TakeOverAutoPilot, which resumes the chase, the damage and the scoring (from the last total
// every peer saw) without announcing the car again, only its score once more (for a player
// who joined while the old master was gone but not yet noticed); a peer that stops controlling the car
// stops its autopilot by itself. Copies of room-owned cars therefore keep their owner-only
// components, disabled, instead of dropping them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "roomservice/NetworkCallbacks.h"

namespace vx::engine {
class GameObject;
class NavMeshAgent;
struct Collision;
}  // namespace vx::engine

namespace vx::room {
class NetworkView;
struct MessageInfo;
}

namespace Vexbrum {

class CarController : public vx::engine::Component, public vx::room::NetworkCallbacks {
    VX_TYPE(CarController, vx::engine::Component)
public:
    static constexpr const char* kNoName = "NO NAME";
    // Returns the next car to chase, or null when there is none.
    using TargetProvider = std::function<vx::engine::GameObject*()>;

    vx::engine::Event<std::string> onSetPlayerNickname;  // drives the car's name display
    vx::engine::Ref<vx::room::NetworkView> view;
    std::function<void()> OnDoUpdate;                 // empty unless the autopilot runs
    vx::engine::Ref<vx::engine::Transform> targetTransform;  // the autopilot's chase target

    void InitializeCar();
    // Remote call "OnUpdateNicknameDisplay": taken only from the car's owner (for a room-owned
    // car from any peer, since the master of the time cannot be checked on replay); another
    // sender is logged and ignored.
    void OnUpdateNicknameDisplay(const std::string& nickname, const vx::room::MessageInfo& info);

    // Starts the autopilot with `nickname` on its scoreboard row; nothing without a provider.
    void SetAutoPilot(const std::string& nickname, TargetProvider targetProvider);
    // The new room master takes over a computer-driven car whose autopilot ran on the previous
    // master: chase, damage, scoring and the death announcement resume here; only the score is
    // announced again, to every peer. Nothing without a provider, or when this peer does not control the car.
    void TakeOverAutoPilot(TargetProvider targetProvider);
    bool IsAutoPilotRunning() const { return autoPilot_; }
    // The last score every peer was told for this computer-driven car.
    std::int32_t LastAnnouncedScore() const { return announcedScore_; }

    // Remote calls of computer-driven cars.
    void OnAIAdded(const std::string& nickname);
    void OnUpdateScoreboard(std::int32_t score);
    void OnAIRemoved();

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPlayerConnected(const vx::room::NetworkPlayer& player) override;

    static void Describe(vx::engine::Describer<CarController>& d);

private:
    void DropOwnerOnlyComponents();
    void RegisterAutoPilotCalls(vx::room::NetworkView& v);
    // What SetAutoPilot and TakeOverAutoPilot share: the car handed from its own driving to
    // the agent, the scorer and death handlers, and the chase step.
    bool EngageAutoPilot(TargetProvider targetProvider);
    void StopAutoPilot();
    void ChaseStep();
    void BackOffWhenPressingSlowly(vx::engine::NavMeshAgent& agent, const vx::engine::GameObject& target);
    void ListenToCarContacts(bool on);
    void OnCarContactEnter(const vx::engine::Collision& c);
    void OnCarContactExit(const vx::engine::Collision& c);
    void OnAutoPilotScore(int total);
    void OnAutoPilotDeath();
    int ViewId() const;

    // Pressing against its target below its ram speed this long, the chaser backs off for
    // kRunUpSeconds: the contact ends once the cars have been apart for a second, and it comes
    // on again from a few metres away.
    static constexpr double kPressingSeconds = 0.5;
    static constexpr double kRunUpSeconds = 1.2;

    TargetProvider targetProvider_;
    std::vector<vx::engine::Ref<vx::engine::GameObject>> touching_;  // cars in contact with this one
    double pressingSince_ = -1;
    vx::engine::Ref<vx::engine::NavMeshAgent> agent_;
    bool autoPilot_ = false;
    bool destroyRequested_ = false;
    std::int32_t announcedScore_ = 0;
    bool aiListed_ = false;  // "OnAIAdded" arrived here and "OnAIRemoved" has not
};

}  // namespace Vexbrum
