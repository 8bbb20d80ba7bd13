/*
 * Runs a real server on its own thread while the test thread drives every client and raw peer by
 * pumping. Nothing arrives at a peer unless PumpUntil services it, so tests state a condition and
 * pump until it holds or time runs out. Raw peers split incoming packets into frames and keep them
 * all, and the tests query that growing record. The server has to be started before peers are
 * made, since they need its port, and peers are torn down before it stops.
 */
#include "RoomTestSupport.h"

#include <thread>

#include <spdlog/spdlog.h>

#include "roomservice/EnetLibrary.h"
#include "roomservice/FrameReader.h"
#include "roomservice/WireReader.h"

namespace vx::room::test {

// Only starts connecting; the peer is usable once Service has seen the connect event. The library
// reference taken here is given back in the destructor, after the host is gone.
RawPeer::RawPeer(uint16_t port) {
    EnetLibrary::Acquire();
    host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    peer_ = enet_host_connect(host_, &a, kChannelCount, 0);
}

RawPeer::~RawPeer() {
    if (host_ != nullptr) enet_host_destroy(host_);
    EnetLibrary::Release();
}

void RawPeer::SendBytes(const std::vector<uint8_t>& bytes, uint8_t channel) {
    // Sending before the connection is up or after it has ended silently does nothing, so a test
    // has to watch the peer's state itself.
    if (!connected_ || disconnected_) return;
    // The fragment flag keeps large packets on other channels unreliable; ENet would otherwise
    // send their fragments reliably.
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                       channel == kChannelReliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    enet_peer_send(peer_, channel, p);
    // Puts the packet on the wire now instead of at the next Service call.
    enet_host_flush(host_);
}

void RawPeer::Service() {
    ENetEvent ev;
    while (enet_host_service(host_, &ev, 0) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
        if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            disconnected_ = true;
            disconnectData_ = ev.data;
        }
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            // The reader accepts frames up to 1 MiB. Bodies are copied out because the packet is
            // destroyed below.
            FrameReader fr(ev.packet->data, ev.packet->dataLength, 1 << 20);
            Frame f;
            while (fr.Next(f)) frames.emplace_back(f.op, std::vector<uint8_t>(f.body, f.body + f.size));
            // Packets carrying 2 and then 3 frames give the ends 2 and 5.
            packetEnds.push_back(frames.size());
            enet_packet_destroy(ev.packet);
        }
    }
}

// Counts from the start of the connection, since frames are never cleared here; a second join
// therefore shows as 2.
size_t RawPeer::Count(OpCode op) const {
    size_t n = 0;
    for (const auto& [o, b] : frames) n += o == op;
    return n;
}

std::vector<ErrorCode> RawPeer::Errors() const {
    std::vector<ErrorCode> out;
    for (const auto& [o, b] : frames) {
        if (o != OpCode::Error) continue;
        WireReader r(b.data(), b.size());
        ErrorMsg m;
        m.Read(r);
        out.push_back(m.code);
    }
    return out;
}

RoomServerConfig RoomServerFixture::Quiet() {
    RoomServerConfig c;
    // Port 0 lets the OS pick a free port, so the real one has to be read back from the server.
    c.port = 0;
    c.bindAddress = "127.0.0.1";
    c.statsIntervalSeconds = 0;
    return c;
}

RoomServerFixture::RoomServerFixture(RoomServerConfig config) : server_(config) {
    spdlog::set_level(spdlog::level::warn);
    if (!server_.StartThread()) throw std::runtime_error("room server did not start");
}

RoomServerFixture::~RoomServerFixture() {
    // Peers go first so that they close while the server is still running.
    clients.clear();
    raws.clear();
    server_.Stop();
}

RoomClientSettings RoomServerFixture::Settings(const std::string& nickname, const std::string& version) const {
    RoomClientSettings s;
    s.host = "127.0.0.1";
    s.port = server_.GetPort();
    s.gameVersion = version;
    // The user id is derived from the nickname, so two clients with the same nickname also share
    // an id.
    s.userId = "user-" + nickname;
    s.nickname = nickname;
    return s;
}

// Services everyone before each check and tests the condition once more after the deadline. Client
// callbacks must not add or remove peers, as that would invalidate the loops over these vectors.
bool RoomServerFixture::PumpUntil(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (auto& c : clients) c->client.Service();
        for (auto& r : raws) r->Service();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

void RoomServerFixture::PumpFor(double seconds) {
    PumpUntil([] { return false; }, seconds);
}

TestClient& RoomServerFixture::NewClient() {
    clients.push_back(std::make_unique<TestClient>());
    return *clients.back();
}

RawPeer& RoomServerFixture::NewRawPeer() {
    raws.push_back(std::make_unique<RawPeer>(Port()));
    RawPeer& r = *raws.back();
    // Waits up to the default 5 seconds but returns the peer even if it never connected.
    PumpUntil([&] { return r.IsConnected(); });
    return r;
}

TestClient& RoomServerFixture::Connected(const std::string& nickname) {
    TestClient& c = NewClient();
    if (!c.client.Connect(Settings(nickname))) throw std::runtime_error("connect failed");
    if (!PumpUntil([&] { return c.events.connected; })) throw std::runtime_error(nickname + " did not connect");
    return c;
}

TestClient& RoomServerFixture::InRoom(const std::string& nickname, bool create) {
    TestClient& c = Connected(nickname);
    if (create) {
        c.client.CreateRoom(RoomOptions{8, true, true});
    } else {
        c.client.JoinRandomRoom();
    }
    // Joining when no room is open leaves this flag false, so the call waits out the timeout and
    // throws.
    if (!PumpUntil([&] { return c.events.joined; })) throw std::runtime_error(nickname + " did not get into a room");
    // Let the joiner's arrival reach everybody before the test goes on.
    PumpFor(0.05);
    return c;
}

}  // namespace vx::room::test
