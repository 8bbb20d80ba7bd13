/*
 * Allocates numbered garages through the room master and creates cars from a table of templates. A
 * request ends in Allocate on the master, either directly or through a remote call; PickFreeIndex
 * draws an index and has it recorded on all peers, and the answer goes to local listeners or back
 * to the asking actor. The record and clear handlers maintain the list of garages in use, while
 * waiting_ is the asker's side of a request and heldByPlayer_ the master's. Creating a car is a
 * separate step that takes an id and a location from the caller.
 */
#include "arena/Spawner.h"

#include <algorithm>

#include "arena/ArenaRandom.h"
#include "core/LoggingExtensions.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/Transform.h"
#include "net/NetworkMessages.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkView.h"

namespace Vexbrum {

using namespace vx::engine;
namespace Network = vx::room::Network;
namespace Logging = VexScripts::LoggingExtensions;
using vx::room::MessageInfo;
using vx::room::NetworkView;
using vx::room::RpcTarget;

VX_REGISTER(Spawner)

void Spawner::Describe(Describer<Spawner>& d) {
    d.Requires("NetworkView");
    d.Field("spawnLocations", &Spawner::spawnLocations);
    d.Field("spawnObjects", &Spawner::spawnObjects);
    d.Field("activeSpawnLocations", &Spawner::activeSpawnLocations).InspectOnly();
}

void Spawner::Awake() {
    view_ = GetComponent<NetworkView>();
    NetworkView* v = view_.Get();
    if (!v) {
        Debug::LogError(gameObject().GetName() + ": Spawner needs a NetworkView");
        return;
    }
    v->RegisterRpc(std::string(NetworkMessages::NetworkEventOnRequestSpawnIndex), this, &Spawner::OnRequestSpawnIndex);
    v->RegisterRpc(std::string(NetworkMessages::NetworkEventOnReceiveSpawnIndex), this, &Spawner::OnReceiveSpawnIndex);
    v->RegisterRpc(std::string(NetworkMessages::NetworkEventOnRecordSpawnIndex), this, &Spawner::OnRecordSpawnIndex);
    v->RegisterRpc(std::string(NetworkMessages::NetworkEventOnClearSpawnIndex), this, &Spawner::OnClearSpawnIndex);
}

Transform* Spawner::GetSpawnLocation(int index) const {
    // Null stands both for an index out of range and for a garage whose object is not set, so
    // callers must test the result.
    if (index < 0 || index >= SpawnLocationCount()) return nullptr;
    GameObject* go = spawnLocations[static_cast<size_t>(index)].Get();
    return go ? &go->transform() : nullptr;
}

void Spawner::RequestSpawnIndex() {
    // Set before either path is taken, because both ways of answering clear it and
    // OnReceiveSpawnIndex drops an answer that finds it false.
    waiting_ = true;
    if (Network::IsMasterClient()) {
        StartRoutine(Allocate(OnEventSpawnIDAllocated, 0));
    } else if (NetworkView* v = view_.Get()) {
        v->RemoteCall(std::string(NetworkMessages::NetworkEventOnRequestSpawnIndex), RpcTarget::MasterClient);
    }
}

Routine Spawner::Allocate(CallbackList<int> completion, int32_t toActor) {
    // A local allocation without listeners stops before an index is drawn; otherwise a garage
    // would be recorded as in use with nobody told of it.
    if (toActor == 0 && !completion.HasListeners()) co_return;
    while (true) {
        Logging::Log(*this, "Generating Random Spawn Index..");
        const int index = PickFreeIndex();
        if (index < 0) {
            // The routine yields here, so a clear call can arrive and free a garage before the
            // next attempt.
            co_await Wait::Seconds(kRequestInterval);
            continue;
        }
        if (toActor == 0) {
            // Cleared before the listeners run, so one that asks again from its callback keeps the
            // new request marked as waiting.
            waiting_ = false;
            completion.Invoke(index);
        } else {
            // Replaces the pending -1 with the real garage, which lets a later clear or
            // disconnection find the holder by its index.
            heldByPlayer_[toActor] = index;
            if (NetworkView* v = view_.Get())
                v->RemoteCallTo(toActor, std::string(NetworkMessages::NetworkEventOnReceiveSpawnIndex), index);
        }
        Logging::Log(*this, "Random Spawn Index Allocated: " + std::to_string(index));
        co_return;
    }
}

int Spawner::PickFreeIndex() {
    const int count = SpawnLocationCount();
    // This test also guards the loop below, which redraws until it hits a free index and would not
    // end on a full list. With 4 garages and 3 in use it repeats until the fourth comes up; with 4
    // in use the result is -1.
    if (count == 0 || static_cast<int>(activeSpawnLocations.size()) >= count) return -1;
    int i = 0;
    do {
        i = ArenaRandom::Range(0, count);
    } while (std::find(activeSpawnLocations.begin(), activeSpawnLocations.end(), i) != activeSpawnLocations.end());
    // The list is not touched here: OnRecordSpawnIndex adds the index when the call arrives, on
    // this peer as on the others.
    if (NetworkView* v = view_.Get())
        v->RemoteCall(std::string(NetworkMessages::NetworkEventOnRecordSpawnIndex), RpcTarget::All, i);
    return i;
}

// Only sends the call; the garage counts as in use on a peer until OnClearSpawnIndex runs there.
void Spawner::ClearSpawnIndex(int index) {
    if (NetworkView* v = view_.Get())
        v->RemoteCall(std::string(NetworkMessages::NetworkEventOnClearSpawnIndex), RpcTarget::All, index);
}

bool Spawner::ValidIndex(int index, const char* call, int32_t sender) const {
    if (index >= 0 && index < SpawnLocationCount()) return true;
    Debug::LogWarning(gameObject().GetName() + ": dropped " + call + " for garage " + std::to_string(index) +
                      " from actor " + std::to_string(sender) + ": the arena has " +
                      std::to_string(SpawnLocationCount()) + " garages");
    return false;
}

bool Spawner::FromMaster(const MessageInfo& info, const char* call) const {
    const auto master = Network::GetMasterClient();
    // While no master is known the call is dropped as well.
    if (master && master->actor == info.sender) return true;
    Debug::LogWarning(gameObject().GetName() + ": dropped " + call + " from actor " + std::to_string(info.sender) +
                      ", who is not the room master");
    return false;
}

void Spawner::OnRequestSpawnIndex(const MessageInfo& info) {
    if (!Network::IsMasterClient()) {
        Debug::LogWarning(gameObject().GetName() + ": dropped OnRequestSpawnIndex from actor " +
                          std::to_string(info.sender) + ": this peer is not the room master");
        return;
    }
    // Any entry blocks a new request, including the -1 of one still waiting for a free garage, so
    // repeated requests do not start parallel routines for one player.
    if (auto held = heldByPlayer_.find(info.sender); held != heldByPlayer_.end()) {
        Debug::LogWarning(gameObject().GetName() + ": dropped OnRequestSpawnIndex from actor " +
                          std::to_string(info.sender) + ", who already holds garage " + std::to_string(held->second));
        return;
    }
    heldByPlayer_[info.sender] = -1;  // pending: one request at a time per player
    StartRoutine(Allocate(CallbackList<int>{}, info.sender));
}

void Spawner::OnReceiveSpawnIndex(int index, const MessageInfo& info) {
    if (!FromMaster(info, "OnReceiveSpawnIndex") || !ValidIndex(index, "OnReceiveSpawnIndex", info.sender)) return;
    // Tells an expected answer from a surplus one: the first clears the flag, so a second finds it
    // false and does not reach the listeners.
    if (!waiting_) {
        Debug::LogWarning(gameObject().GetName() + ": dropped OnReceiveSpawnIndex " + std::to_string(index) +
                          ": no garage was asked for");
        return;
    }
    waiting_ = false;
    if (OnEventSpawnIDAllocated.HasListeners()) OnEventSpawnIDAllocated.Invoke(index);
}

void Spawner::OnRecordSpawnIndex(int index, const MessageInfo& info) {
    if (!FromMaster(info, "OnRecordSpawnIndex") || !ValidIndex(index, "OnRecordSpawnIndex", info.sender)) return;
    activeSpawnLocations.push_back(index);
}

void Spawner::OnClearSpawnIndex(int index, const MessageInfo& info) {
    if (!ValidIndex(index, "OnClearSpawnIndex", info.sender)) return;
    // The holder is released first, whether or not the index is in the list below, so that player
    // may ask again. A garage the master took for itself has no entry, and the loop then finds
    // nothing.
    for (auto it = heldByPlayer_.begin(); it != heldByPlayer_.end(); ++it) {
        if (it->second == index) {
            heldByPlayer_.erase(it);
            break;
        }
    }
    auto it = std::find(activeSpawnLocations.begin(), activeSpawnLocations.end(), index);
    if (it == activeSpawnLocations.end()) {
        Logging::LogError(*this, "Coudn't remove spawn index: " + std::to_string(index) +
                                     ". Is not found in current Active Spawn Index List");
        return;
    }
    activeSpawnLocations.erase(it);
    Logging::Log(*this, "Deallocated spawn index: " + std::to_string(index));
}

void Spawner::OnMasterClientSwitched(const vx::room::NetworkPlayer&) {
    // With no holders left over, a request repeated after the change is not refused as a second
    // one. The list of garages in use is kept, so the new master still avoids them.
    heldByPlayer_.clear();
    if (waiting_) {
        Debug::Log(gameObject().GetName() + ": the master changed before a garage was handed out; asking again");
        RequestSpawnIndex();
    }
}

void Spawner::OnPlayerDisconnected(const vx::room::NetworkPlayer& player) {
    auto it = heldByPlayer_.find(player.actor);
    if (it == heldByPlayer_.end()) return;
    const int index = it->second;
    heldByPlayer_.erase(it);
    // Only the master sends the clear call, so it goes out once and not once per peer. An index of
    // -1 means the player left while its request was pending and had no garage to free.
    if (index >= 0 && Network::IsMasterClient()) ClearSpawnIndex(index);
}

const SpawnerInfo* Spawner::FindSpawnObject(const std::string& carId) const {
    for (const auto& s : spawnObjects)
        if (s.ID == carId && s.carTemplate) return &s;
    return nullptr;
}

// The entry must have a template, since its name is what the network layer is given; both ways of
// choosing an entry ensure this.
GameObject* Spawner::Create(const SpawnerInfo& info, const Transform& location, bool roomOwned) {
    const std::string& name = info.carTemplate->GetName();
    return roomOwned ? Network::InstantiateRoomObject(name, location.position(), location.rotation())
                     : Network::Instantiate(name, location.position(), location.rotation());
}

GameObject* Spawner::InstantiateNetworkObject(const std::string& carId, const Transform& location) {
    const SpawnerInfo* info = FindSpawnObject(carId);
    return info ? Create(*info, location, false) : nullptr;
}

GameObject* Spawner::InstantiateNetworkSceneObject(const std::string& carId, const Transform& location) {
    const SpawnerInfo* info = FindSpawnObject(carId);
    return info ? Create(*info, location, true) : nullptr;
}

GameObject* Spawner::InstantiateRandomNetworkSceneObject(const Transform& location) {
    // Entries without a template are filtered out before the draw, so the rest stay equally
    // likely: of 5 entries with 2 lacking one, the draw is over 3.
    std::vector<const SpawnerInfo*> usable;
    for (const auto& s : spawnObjects)
        if (s.carTemplate) usable.push_back(&s);
    if (usable.empty()) return nullptr;
    return Create(*usable[static_cast<size_t>(ArenaRandom::Range(0, static_cast<int>(usable.size())))], location, true);
}

}  // namespace Vexbrum
