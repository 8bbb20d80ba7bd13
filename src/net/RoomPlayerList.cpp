/*
 * Rebuilds the names, the room name and the shown line from the room layer's current state on each
 * refresh, rather than applying single arrivals and departures, so a repeated callback adds no
 * duplicates.
 */
#include "net/RoomPlayerList.h"

#include "engine/Log.h"
#include "roomservice/Network.h"

namespace Vexbrum {

VX_REGISTER(RoomPlayerList)

void RoomPlayerList::Describe(vx::engine::Describer<RoomPlayerList>& d) {
    d.Field("listText", &RoomPlayerList::listText);
    d.Field("players", &RoomPlayerList::players).InspectOnly();
    d.Field("roomName", &RoomPlayerList::roomName).InspectOnly();
}

void RoomPlayerList::Start() { Refresh(); }

void RoomPlayerList::Refresh() {
    namespace Network = vx::room::Network;
    players.clear();
    std::string line;
    for (const auto& p : Network::GetPlayerList()) {
        const std::string name = p.nickname.empty() ? "NO NAME" : p.nickname;
        players.push_back(name);
        // An empty nickname has already been replaced, so line is empty only before the first
        // player.
        if (!line.empty()) line += ", ";
        line += name + (p.isMaster ? " (master)" : "") + (p.isLocal ? " (you)" : "");
    }
    roomName = Network::GetRoomName();
    const std::string shown = Network::InRoom() ? "Room " + roomName + ": " + line : "Not in a room";
    // Without a widget the fields and the log are still updated.
    if (vx::engine::Text* t = listText.Get()) t->SetText(shown);
    vx::engine::Debug::Log("room players: " + shown);
}

}  // namespace Vexbrum
