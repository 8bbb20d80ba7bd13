/*
 * Builds a JSON snapshot of the networked match and writes it to disk once this peer's reliable
 * traffic has stood still. Begin freezes the game clock and takes the first reading of the traffic
 * counter; Tick compares later readings frame by frame and measures both waits on a steady clock;
 * Write takes the snapshot at that moment, adds how the wait ended and stores the result. begun_
 * and done_ keep the sequence in order and let it run once.
 */
#include "arena/MatchState.h"

#include <algorithm>

#include "arena/ConsumableObject.h"
#include "arena/GameManager.h"
#include "arena/Destructable.h"
#include "arena/InteractableObject.h"
#include "arena/ScoreBoardController.h"
#include "car/CarHealth.h"
#include "engine/Files.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkSystem.h"
#include "roomservice/NetworkView.h"

namespace Vexbrum {

using namespace vx::engine;
using nlohmann::json;
using vx::room::NetworkSystem;
using vx::room::NetworkView;

json MatchState::Capture(World& world) {
    json out;
    NetworkSystem* net = NetworkSystem::Find();
    const bool inRoom = net && net->InRoom();
    out["inRoom"] = inRoom;
    // Outside a room Capture adds no further key, so a reader must test inRoom before looking for
    // the others.
    if (!inRoom) return out;
    out["actor"] = net->GetLocalActor();
    out["master"] = net->GetMasterActor();
    out["roomTime"] = net->GetTime();
    out["inMatch"] = world.FindObjectOfType<GameManager>() != nullptr;

    json objects = json::array();
    std::vector<NetworkView*> views;
    for (NetworkView* v : world.FindObjectsOfType<NetworkView>(true))
        if (v->GetViewId() != 0) views.push_back(v);
    // Sorting by view id makes the array independent of the order in which the world finds its
    // objects, so two peers' copies line up.
    std::sort(views.begin(), views.end(), [](const NetworkView* a, const NetworkView* b) { return a->GetViewId() < b->GetViewId(); });
    for (NetworkView* v : views) {
        GameObject& go = v->gameObject();
        json o;
        o["view"] = v->GetViewId();
        o["name"] = go.GetName();
        o["owner"] = v->GetOwnerActor();
        o["controller"] = v->GetControllerActor();
        if (const auto* h = go.GetComponent<CarHealth>()) {
            o["health"] = h->Value();
            o["maxHealth"] = h->maxValue;
            o["dead"] = h->isDead;
        }
        if (const auto* d = go.GetComponent<Destructable>()) o["destroyed"] = d->IsDestroyed();
        // A ConsumableObject answers for itself. Another interactable is present only with an
        // undestroyed Destructable on an object active in the hierarchy, so one without a
        // Destructable gives false; an object of neither kind gets no such key.
        if (const auto* c = go.GetComponent<ConsumableObject>()) {
            o["present"] = c->IsAvailable();
        } else if (go.GetComponent<InteractableObject>()) {
            const auto* d = go.GetComponent<Destructable>();
            o["present"] = d && !d->IsDestroyed() && go.activeInHierarchy();
        }
        objects.push_back(std::move(o));
    }
    out["objects"] = std::move(objects);

    json players = json::array();
    for (const auto& p : net->GetPlayerList()) {
        players.push_back({{"actor", p.actor},
                           {"nickname", p.nickname},
                           {"properties", vx::room::Value(p.properties).ToString()}});
    }
    out["players"] = std::move(players);

    json rows = json::array();
    int capacity = 0, turnedAway = 0;
    if (const auto* board = world.FindObjectOfType<ScoreBoardController>(true)) {
        for (const auto& [name, score] : board->Rows()) rows.push_back(name + " " + score);
        capacity = static_cast<int>(board->scoreBoardInfos.size());
        turnedAway = board->turnedAway;
    }
    out["scoreboard"] = std::move(rows);
    out["scoreboardRows"] = capacity;
    out["scoreboardTurnedAway"] = turnedAway;
    return out;
}

void MatchStateWriter::Begin(World& world) {
    if (begun_) return;
    begun_ = true;
    world.timeScale = 0;
    // Both waits start here, so a room that is already silent is written one quiet period after
    // Begin.
    began_ = lastTraffic_ = Clock::now();
    const NetworkSystem* net = NetworkSystem::Find();
    traffic_ = net ? net->ReliableTraffic() : 0;
    Debug::Log("match state: game clock stopped, waiting for the room to go quiet");
}

bool MatchStateWriter::Tick(World& world) {
    if (!begun_ || done_) return false;
    const auto now = Clock::now();
    const double waited = std::chrono::duration<double>(now - began_).count();
    NetworkSystem* net = NetworkSystem::Find();
    if (!net || !net->InRoom()) return Write(world, true, waited);
    // A stopped message queue restarts the quiet period too, since a still counter would then not
    // show that deliveries have ended.
    if (net->ReliableTraffic() != traffic_ || !net->IsMessageQueueRunning()) {
        traffic_ = net->ReliableTraffic();
        lastTraffic_ = now;
    }
    // Quiet is tested before the limit, so a frame that meets both counts as settled. With 2 and
    // 30 seconds and the last traffic at 28.5, a tick at 30 sees 1.5 quiet seconds and writes
    // unsettled.
    if (std::chrono::duration<double>(now - lastTraffic_).count() >= quiet_) return Write(world, true, waited);
    if (waited >= max_) return Write(world, false, waited);
    return false;
}

bool MatchStateWriter::Write(World& world, bool settled, double waited) {
    // Set before the write, so a failed write is not tried again; the return value is true either
    // way and ok() tells them apart.
    done_ = true;
    json state = MatchState::Capture(world);
    state["settled"] = settled;
    state["settleSeconds"] = waited;
    std::string error;
    ok_ = Files::WriteAtomic(path_, state.dump(1) + "\n", &error);
    if (ok_)
        Debug::Log("match state: written to " + path_ + (settled ? "" : " (traffic never went quiet)"));
    else
        Debug::LogError("match state: " + error);
    return true;
}

}  // namespace Vexbrum
