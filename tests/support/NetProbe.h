#pragma once
// Test fixtures of the room layer: a component that records every remote call, callback and
// stream it receives, templates that carry it, and peers that each live in a World of their
// own against an in-process room server.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "roomservice/Network.h"
#include "roomservice/NetworkView.h"
#include "server/room/RoomServer.h"
#include "support/Recorder.h"
#include "support/LogCapture.h"

namespace vx::test {

// Registers "Add"(int32), "Heal"(float, MessageInfo), "Name"(string) and "Pair"(int32, string)
// on its view; streams position and hp.
class NetProbe : public engine::Component, public room::NetworkCallbacks, public room::NetworkStreamObserver {
    VX_TYPE(NetProbe, engine::Component)
public:
    std::vector<std::string> log;      // remote calls, in arrival order
    std::vector<std::string> events;   // callbacks
    std::vector<int32_t> senders;
    float hp = 100;
    engine::Vector3 streamed{0, 0, 0};
    int streamsRead = 0;
    bool awakeSawId = false, awakeSawMine = false;

    void Awake() override {
        auto* view = GetComponent<room::NetworkView>();
        if (!view) return;
        awakeSawId = view->viewId != 0;
        awakeSawMine = view->IsMine();
        view->RegisterRpc("Add", this, &NetProbe::Add);
        view->RegisterRpc("Heal", this, &NetProbe::Heal);
        view->RegisterRpc("Name", this, &NetProbe::Name);
        view->RegisterRpc("Pair", this, &NetProbe::Pair);
    }
    void Add(int32_t v, const room::MessageInfo& info) {
        log.push_back("Add " + std::to_string(v));
        senders.push_back(info.sender);
    }
    void Heal(float v, room::MessageInfo info) {
        hp += v;
        log.push_back("Heal " + std::to_string(static_cast<int>(v)));
        senders.push_back(info.sender);
    }
    void Name(const std::string& n) { log.push_back("Name " + n); }
    void Pair(int32_t a, std::string b) { log.push_back("Pair " + std::to_string(a) + " " + b); }

    void OnSerializeView(room::StreamBuffer& s, const room::MessageInfo&) override {
        engine::Vector3 p = transform().position();
        s.Serialize(p);
        s.Serialize(hp);
        if (s.IsReading()) {
            streamed = p;
            ++streamsRead;
        }
    }

    void OnConnectedToMaster() override { events.push_back("connected"); }
    void OnFailedToConnect(const room::DisconnectInfo&) override { events.push_back("connect failed"); }
    void OnConnectionFail(const room::DisconnectInfo&) override { events.push_back("connection fail"); }
    void OnDisconnected(const room::DisconnectInfo&) override { events.push_back("disconnected"); }
    void OnCreatedRoom() override { events.push_back("created"); }
    void OnJoinedRoom() override { events.push_back("joined"); }
    void OnJoinRandomFailed(room::ErrorCode, const std::string&) override { events.push_back("join random failed"); }
    void OnLeftRoom() override { events.push_back("left"); }
    void OnPlayerConnected(const room::NetworkPlayer& p) override { events.push_back("player+ " + p.nickname); }
    void OnPlayerDisconnected(const room::NetworkPlayer& p) override { events.push_back("player- " + p.nickname); }
    void OnMasterClientSwitched(const room::NetworkPlayer& p) override { events.push_back("master " + p.nickname); }
    void OnPlayerPropertiesChanged(const room::NetworkPlayer& p, const room::Table&) override {
        events.push_back("props " + p.nickname);
    }
    void OnNetworkInstantiate(const room::MessageInfo& info) override {
        events.push_back("instantiated by " + std::to_string(info.sender));
    }
    static void Describe(engine::Describer<NetProbe>&) {}
};

// Writes the network test templates into a temporary assets folder.
inline void WriteNetTemplates(TempAssets& assets) {
    assets.Write("templates/Probe.json", R"({"name": "Probe", "components": [
        {"type": "NetworkView"}, {"type": "NetProbe"}]})");
    assets.Write("templates/TwoViews.json", R"({"name": "TwoViews", "components": [
        {"type": "NetworkView"}, {"type": "NetProbe"}],
        "children": [{"name": "Turret", "components": [{"type": "NetworkView"}, {"type": "NetProbe"}]}]})");
    assets.Write("scenes/NetArena.json", R"({"name": "NetArena", "objects": [
        {"name": "Spawner", "components": [{"type": "NetworkView", "viewId": 7}, {"type": "NetProbe"}]}]})");
}


// One peer: a World of its own with its NetworkSystem. Every call into the peer goes through
// Do, which makes its world current first.
class NetPeer {
public:
    explicit NetPeer(std::string nickname) : nickname(std::move(nickname)) {
        world.MakeCurrent();
        room::Network::SetNickname(this->nickname);
    }
    template <class F>
    auto Do(F&& f) {
        world.MakeCurrent();
        return f();
    }
    void Step() {
        if (hung) return;
        world.MakeCurrent();
        world.Step(1.0 / 60);
    }
    // A hung process: it neither sends nor hears anything until it is let go.
    bool hung = false;
    room::NetworkSystem& System() {
        world.MakeCurrent();
        return room::NetworkSystem::Get();
    }
    // An object in this peer's world that hears the callbacks.
    NetProbe* Listener() {
        if (!listener_) {
            world.MakeCurrent();
            listener_ = world.CreateGameObject("Listener")->AddComponent<NetProbe>();
        }
        return listener_;
    }
    NetProbe* ProbeOfView(int32_t viewId) {
        room::NetworkView* v = System().FindView(viewId);
        return v ? v->GetComponent<NetProbe>() : nullptr;
    }
    std::string nickname;
    engine::World world;

private:
    NetProbe* listener_ = nullptr;
};

// An in-process room server on a loopback port the OS picks, served on its own thread.
class LoopbackServer {
public:
    LoopbackServer() : server_(Config()) { started = server_.StartThread(); }
    ~LoopbackServer() { server_.Stop(); }
    static room::RoomServerConfig Config() {
        room::RoomServerConfig c;
        c.bindAddress = "127.0.0.1";
        c.port = 0;
        c.statsIntervalSeconds = 0;
        return c;
    }
    uint16_t Port() const { return server_.GetPort(); }
    bool started = false;

private:
    room::RoomServer server_;
};

// Steps every peer until `done` holds or `seconds` of wall time passed.
inline bool StepPeersUntil(const std::vector<NetPeer*>& peers, const std::function<bool()>& done, double seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        for (NetPeer* p : peers) p->Step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

inline void StepPeersFor(const std::vector<NetPeer*>& peers, double seconds) {
    StepPeersUntil(peers, [] { return false; }, seconds);
}

}  // namespace vx::test
