#pragma once
// Spawner: hands out the arena's garages (spawn slots) so that no two cars are placed in the
// same garage at once, and creates cars across the room from its table of car templates.
//
// The room master alone chooses: it keeps the garages in use (`activeSpawnLocations`), picks
// a free one at random, records it on every peer ("OnRecordSpawnIndex", all, not buffered) and
// hands it to the asker: its own listeners at once, another peer by "OnReceiveSpawnIndex".
// While every garage is in use it retries each second. A garage is released on every peer by
// "OnClearSpawnIndex" once the car spawned in it has driven out.
//
// Beyond the bare protocol: a peer still waiting for its garage when the master role moves asks
// the new master again, and the master frees the garages handed to a player who leaves before
// its car drove out, so neither a lost answer nor a lost release strands anyone.
//
// Bad input: an index outside the garages, a record or an answer that does not come from the
// master, a request that reaches a peer that is not the master, and a second request from a
// player that already holds a garage are logged and dropped. Argument types are checked by
// the room layer.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "arena/SpawnerInfo.h"
#include "car/CallbackList.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "roomservice/NetworkCallbacks.h"

namespace vx::room {
class NetworkView;
}

namespace Vexbrum {

class Spawner : public vx::engine::Component, public vx::room::NetworkCallbacks {
    VX_TYPE(Spawner, vx::engine::Component)
public:
    static constexpr double kRequestInterval = 1.0;  // seconds between attempts while all garages are in use

    std::vector<vx::engine::Ref<vx::engine::GameObject>> spawnLocations;  // the garages, by index
    std::vector<SpawnerInfo> spawnObjects;
    std::vector<int> activeSpawnLocations;  // garages in use, in recording order
    CallbackList<int> OnEventSpawnIDAllocated;

    void RequestSpawnIndex();
    void ClearSpawnIndex(int index);
    vx::engine::Transform* GetSpawnLocation(int index) const;
    int SpawnLocationCount() const { return static_cast<int>(spawnLocations.size()); }
    bool IsWaitingForIndex() const { return waiting_; }

    // The first entry of spawnObjects with this id (exact comparison), or null.
    const SpawnerInfo* FindSpawnObject(const std::string& carId) const;
    // Creates the car with this id at the location, owned by this peer; null when no entry has it.
    vx::engine::GameObject* InstantiateNetworkObject(const std::string& carId, const vx::engine::Transform& location);
    // The same, owned by the room (controlled by the master).
    vx::engine::GameObject* InstantiateNetworkSceneObject(const std::string& carId,
                                                          const vx::engine::Transform& location);
    // A uniformly random entry of spawnObjects, owned by the room.
    vx::engine::GameObject* InstantiateRandomNetworkSceneObject(const vx::engine::Transform& location);

    // Remote calls on the spawner's network view.
    void OnRequestSpawnIndex(const vx::room::MessageInfo& info);
    void OnReceiveSpawnIndex(int index, const vx::room::MessageInfo& info);
    void OnRecordSpawnIndex(int index, const vx::room::MessageInfo& info);
    void OnClearSpawnIndex(int index, const vx::room::MessageInfo& info);

    void OnMasterClientSwitched(const vx::room::NetworkPlayer& newMaster) override;
    void OnPlayerDisconnected(const vx::room::NetworkPlayer& player) override;

    void Awake() override;
    static void Describe(vx::engine::Describer<Spawner>& d);

private:
    // The master's allocation; `toActor` 0: this peer's listeners as they are now.
    vx::engine::Routine Allocate(CallbackList<int> completion, int32_t toActor);
    int PickFreeIndex();
    bool ValidIndex(int index, const char* call, int32_t sender) const;
    bool FromMaster(const vx::room::MessageInfo& info, const char* call) const;
    vx::engine::GameObject* Create(const SpawnerInfo& info, const vx::engine::Transform& location, bool roomOwned);

    vx::engine::Ref<vx::room::NetworkView> view_;
    bool waiting_ = false;                 // this peer asked and has no answer yet
    std::map<int32_t, int> heldByPlayer_;  // master: garage handed to each other player, until released
};

}  // namespace Vexbrum
