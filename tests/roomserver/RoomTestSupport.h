#pragma once
// Fixtures of the room tests: an in-process server on a port the OS picks, clients that record
// every callback, and a raw ENet peer that sends whatever bytes a test wants.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <enet/enet.h>

#include "roomservice/MessageBatch.h"
#include "roomservice/RoomClient.h"
#include "server/room/RoomServer.h"

namespace vx::room::test {

// Records callbacks as short lines ("rpc OnInitHealth 10001 from 1") and keeps the payloads.
class RecordingListener : public RoomClientListener {
public:
    std::vector<std::string> log;
    std::vector<RemoteCallInfo> calls;
    std::vector<RoomEventInfo> events;
    std::vector<StreamInfo> streams;
    std::vector<InstantiateInfo> instantiations;
    std::vector<std::pair<OpCode, ErrorCode>> errors;
    bool connected = false;
    bool joined = false;
    bool joinRandomFailed = false;
    bool disconnected = false;
    DisconnectInfo disconnect;
    std::function<void(const std::string&)> onLine;  // e.g. to act inside a callback

    void Add(std::string line) {
        log.push_back(line);
        if (onLine) onLine(line);
    }
    void OnConnected() override { connected = true; Add("connected"); }
    void OnConnectFailed(const DisconnectInfo& i) override { disconnected = true; disconnect = i; Add("connect failed"); }
    void OnDisconnected(const DisconnectInfo& i) override { disconnected = true; disconnect = i; Add("disconnected"); }
    void OnJoinedRoom() override { joined = true; Add("joined"); }
    void OnJoinRandomFailed(ErrorCode, const std::string&) override { joinRandomFailed = true; Add("join random failed"); }
    void OnCreateRoomFailed(ErrorCode, const std::string&) override { Add("create failed"); }
    void OnLeftRoom() override { joined = false; Add("left"); }
    void OnPlayerEntered(const RoomPlayer& p) override { Add("entered " + std::to_string(p.actor) + " " + p.nickname); }
    void OnPlayerLeft(const RoomPlayer& p) override { Add("player left " + std::to_string(p.actor)); }
    void OnPlayerPropertiesChanged(const RoomPlayer& p, const Table& c) override {
        Add("props " + std::to_string(p.actor) + " " + Value(c).ToString());
    }
    void OnMasterChanged(int32_t m) override { Add("master " + std::to_string(m)); }
    void OnInstantiate(const InstantiateInfo& i) override {
        instantiations.push_back(i);
        Add("instantiate " + i.templateName + " " + std::to_string(i.viewIds.front()) + " owner " + std::to_string(i.owner));
    }
    void OnDestroy(int32_t id, int32_t by) override { Add("destroy " + std::to_string(id) + " by " + std::to_string(by)); }
    void OnRemoteCall(const RemoteCallInfo& c) override {
        calls.push_back(c);
        Add("rpc " + c.method + " " + std::to_string(c.viewId) + " " + Value(c.args).ToString() + " from " + std::to_string(c.sender));
    }
    void OnEvent(const RoomEventInfo& e) override {
        events.push_back(e);
        Add("event " + std::to_string(e.code) + " " + e.payload.ToString() + " from " + std::to_string(e.sender));
    }
    void OnStream(const StreamInfo& s) override { streams.push_back(s); }
    void OnError(OpCode op, ErrorCode code, const std::string&) override {
        errors.emplace_back(op, code);
        Add(std::string("error ") + OpCodeName(op) + " " + ErrorCodeName(code));
    }
    // Lines starting with `prefix`, in order.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

struct TestClient {
    RecordingListener events;
    RoomClient client;
    TestClient() { client.SetListener(&events); }
};

// A peer that speaks ENet but writes its own bytes.
class RawPeer {
public:
    explicit RawPeer(uint16_t port);
    ~RawPeer();
    bool IsConnected() const { return connected_; }
    bool WasDisconnected() const { return disconnected_; }
    uint32_t DisconnectData() const { return disconnectData_; }
    void SendBytes(const std::vector<uint8_t>& bytes, uint8_t channel = kChannelReliable);
    template <typename M>
    void Send(const M& m, uint8_t channel = kChannelReliable) {
        SendBytes(MessageBatch::Encode(m), channel);
    }
    void Service();
    // Frames received so far, by opcode.
    std::vector<std::pair<OpCode, std::vector<uint8_t>>> frames;
    // Where each ENet packet received ends in `frames` (one past its last frame).
    std::vector<size_t> packetEnds;
    size_t Count(OpCode op) const;
    // The error codes of Error frames received, in order.
    std::vector<ErrorCode> Errors() const;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    bool disconnected_ = false;
    uint32_t disconnectData_ = 0;
};

class RoomServerFixture {
public:
    explicit RoomServerFixture(RoomServerConfig config = Quiet());
    ~RoomServerFixture();
    static RoomServerConfig Quiet();

    uint16_t Port() const { return server_.GetPort(); }
    RoomServer& Server() { return server_; }
    RoomClientSettings Settings(const std::string& nickname, const std::string& version = "test-1") const;

    // Services every registered client and raw peer until `done` or the timeout.
    bool PumpUntil(const std::function<bool()>& done, double seconds = 5);
    void PumpFor(double seconds);
    TestClient& NewClient();
    RawPeer& NewRawPeer();
    // A connected client that created (when `create`) or joined a room.
    TestClient& Connected(const std::string& nickname);
    TestClient& InRoom(const std::string& nickname, bool create);

    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<std::unique_ptr<RawPeer>> raws;

private:
    RoomServer server_;
};

}  // namespace vx::room::test
