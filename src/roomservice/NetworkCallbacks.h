#pragma once
// NetworkCallbacks: what the room layer tells the game's components. A component that
// inherits it (besides engine::Component) receives each callback while it is enabled and its
// object is active; no registration is needed. Delivery order among components: the order in
// which the world lists its objects, then each object's components in order.
//
// When each callback runs: on the main thread, inside the BeginFrame of the frame in which the
// room layer pumps the message (World.h phase 1), in the order the server sent the messages,
// and never while message delivery is paused (Network::SetMessageQueueRunning(false)): held
// messages follow, in order, in the first frame after delivery resumes. In offline mode the
// same callbacks come from the same place, one frame after the operation that caused them.
//
//   OnConnectedToMaster       the server accepted the handshake; room operations may start
//   OnFailedToConnect         a connection attempt ended before it was accepted (server not
//                             answering, refused handshake)
//   OnConnectionFail          an accepted connection broke (timeout, server closed it,
//                             undecodable data); OnDisconnected follows at once
//   OnDisconnected            the connection ended: after OnConnectionFail, or after this
//                             peer's own Network::Disconnect
//   OnCreatedRoom             the room this peer asked for exists; OnJoinedRoom follows at once
//   OnCreateRoomFailed        the server refused to create a room
//   OnJoinedRoom              this peer is in a room: players, master flag and local player are
//                             readable; the room's cached objects and calls follow
//   OnJoinRandomFailed        no open room of this game version had a free place
//   OnLeftRoom                this peer left its room (its networked objects are gone)
//   OnPlayerConnected         another player entered the room
//   OnPlayerDisconnected      another player left (its objects are destroyed right after)
//   OnMasterClientSwitched    the master role moved (the old master left); room-owned views
//                             are now controlled by the new master
//   OnPlayerPropertiesChanged a player's custom properties changed (this peer's own too);
//                             `changes` holds only the changed keys (null: removed)
//   OnOperationRefused        the server refused an operation of this peer (a remote call, an
//                             event, a property change, an object...) and said why; the room
//                             layer has logged it as a warning already. Join and create
//                             refusals come as OnJoinRandomFailed / OnCreateRoomFailed instead
//   OnNetworkInstantiate      only to the components of an object made by Network::Instantiate,
//                             on every peer, right after it is built (the creator's copy inside
//                             the Instantiate call)

#include <string>

#include "roomservice/MessageInfo.h"
#include "roomservice/NetworkPlayer.h"
#include "roomservice/RoomClientListener.h"

namespace vx::room {

class NetworkCallbacks {
public:
    virtual ~NetworkCallbacks() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnFailedToConnect(const DisconnectInfo&) {}
    virtual void OnConnectionFail(const DisconnectInfo&) {}
    virtual void OnDisconnected(const DisconnectInfo&) {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(ErrorCode, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRandomFailed(ErrorCode, const std::string& /*message*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerConnected(const NetworkPlayer&) {}
    virtual void OnPlayerDisconnected(const NetworkPlayer&) {}
    virtual void OnMasterClientSwitched(const NetworkPlayer& /*newMaster*/) {}
    virtual void OnPlayerPropertiesChanged(const NetworkPlayer&, const Table& /*changes*/) {}
    virtual void OnNetworkInstantiate(const MessageInfo&) {}
    virtual void OnOperationRefused(OpCode /*request*/, ErrorCode, const std::string& /*message*/) {}
};

}  // namespace vx::room
