#pragma once
// What a RoomClient reports, and when: every callback runs inside RoomClient::Service (or,
// for calls that run at once on the sender, inside RoomClient::RemoteCall), on the thread that
// calls it, in the order the server sent the messages. While delivery is paused nothing is
// called; on resume the held callbacks follow in the same order.

#include <cstdint>
#include <string>
#include <vector>

#include "roomservice/Protocol.h"
#include "roomservice/Value.h"

namespace vx::room {

struct RoomPlayer {
    int32_t actor = 0;
    std::string nickname;
    Table properties;
};

struct InstantiateInfo {
    std::string templateName;
    Vec3 position;
    Quat rotation;
    uint8_t group = 0;
    std::vector<int32_t> viewIds;  // the first is the object's id
    Value data;
    int32_t owner = 0;    // kRoomOwner: room-owned, controlled by the master
    int32_t creator = 0;
    double serverTime = 0;  // room time in seconds
};

struct RemoteCallInfo {
    int32_t viewId = 0;
    std::string method;
    Array args;
    int32_t sender = 0;
    double serverTime = 0;  // room time in seconds at which the server took the call
};

struct RoomEventInfo {
    uint8_t code = 0;
    Value payload;
    int32_t sender = 0;
    double serverTime = 0;
};

struct StreamInfo {
    int32_t viewId = 0;
    int32_t sender = 0;
    Array data;
    double serverTime = 0;
};

enum class DisconnectCause {
    Requested,      // this client called Disconnect
    ConnectFailed,  // the server could not be reached in time
    Rejected,       // the server refused the handshake (see the error code)
    Timeout,        // the server stopped answering
    ServerClosed,   // the server disconnected us (see the error code)
    ProtocolError,  // the server sent bytes this client cannot decode
};

struct DisconnectInfo {
    DisconnectCause cause = DisconnectCause::Requested;
    ErrorCode code = ErrorCode::None;
    std::string message;
};

class RoomClientListener {
public:
    virtual ~RoomClientListener() = default;
    // The handshake was accepted: room operations may start.
    virtual void OnConnected() {}
    // The connection attempt ended before OnConnected.
    virtual void OnConnectFailed(const DisconnectInfo&) {}
    // An established connection ended; the room (if any) is gone with it.
    virtual void OnDisconnected(const DisconnectInfo&) {}
    virtual void OnJoinedRoom() {}  // the room's state is readable; its cache follows
    virtual void OnJoinRandomFailed(ErrorCode, const std::string&) {}  // also for JoinOrCreateRoom
    virtual void OnCreateRoomFailed(ErrorCode, const std::string&) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEntered(const RoomPlayer&) {}
    virtual void OnPlayerLeft(const RoomPlayer&) {}
    virtual void OnPlayerPropertiesChanged(const RoomPlayer&, const Table& /*changes*/) {}
    virtual void OnPlayerNicknameChanged(const RoomPlayer&) {}
    virtual void OnMasterChanged(int32_t /*newMaster*/) {}
    virtual void OnRoomFlagsChanged(bool /*open*/, bool /*visible*/) {}
    // Another peer's object (or, when joining, any object from the room cache).
    virtual void OnInstantiate(const InstantiateInfo&) {}
    // An object was destroyed by another peer or because its owner left. `viewId` is its id.
    virtual void OnDestroy(int32_t /*viewId*/, int32_t /*byActor*/) {}
    virtual void OnRemoteCall(const RemoteCallInfo&) {}
    virtual void OnEvent(const RoomEventInfo&) {}
    virtual void OnStream(const StreamInfo&) {}
    // The server refused an operation of this client.
    virtual void OnError(OpCode /*request*/, ErrorCode /*code*/, const std::string& /*message*/) {}
};

}  // namespace vx::room
