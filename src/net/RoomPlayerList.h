#pragma once
// RoomPlayerList: the players of the current room in a text widget ("Ann (master), Ben"),
// refreshed whenever a player comes, goes, or the master changes, and written to the log, so
// people and end-to-end runs can see who is in the room.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Text.h"
#include "roomservice/NetworkCallbacks.h"

namespace Vexbrum {

class RoomPlayerList : public vx::engine::Component, public vx::room::NetworkCallbacks {
    VX_TYPE(RoomPlayerList, vx::engine::Component)
public:
    vx::engine::Ref<vx::engine::Text> listText;  // may be absent
    std::vector<std::string> players;           // nicknames by actor number (--inspect)
    std::string roomName;

    void Start() override;
    void OnJoinedRoom() override { Refresh(); }
    void OnPlayerConnected(const vx::room::NetworkPlayer&) override { Refresh(); }
    void OnPlayerDisconnected(const vx::room::NetworkPlayer&) override { Refresh(); }
    void OnMasterClientSwitched(const vx::room::NetworkPlayer&) override { Refresh(); }
    void OnLeftRoom() override { Refresh(); }
    void Refresh();
    static void Describe(vx::engine::Describer<RoomPlayerList>& d);
};

}  // namespace Vexbrum
