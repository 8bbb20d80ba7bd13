// room_load: N clients in rooms of 8 against a room server. Each client streams its car state
// (position, rotation, velocity) at 20 Hz and sends a via-server remote call every 200 ms.
// Reports connected clients, messages and bytes per second, the server's CPU share, the round
// trip of a via-server call to its own sender (p50, p99, max) and the room-clock spread across
// the peers of a room; exits non-zero on any order mismatch or lost reliable message.
// Without --server it starts vexbrum-room (found next to this executable) as a child process.
// With --attack, hostile peers attack the server meanwhile and honest newcomers keep joining
// (RoomAttacks.h); the tool then also prints the attacks, the newcomers' failed joins and the
// server's peak resident memory, and fails on any failed join.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "RoomAttacks.h"
#include "roomservice/RoomClient.h"
#include "support/LoopbackUdp.h"

using namespace vx::room;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int32_t kTickView = 1;  // a scene view: every peer may call on it
constexpr int kRoomSize = 8;

// False during the warm-up: latencies are recorded once the server has adapted to the load.
std::atomic<bool> g_measuring{false};

// What all clients have sent and received so far; the rates are differences of two of these.
struct Totals {
    uint64_t calls = 0, streams = 0, streamsIn = 0, callsIn = 0;
    uint64_t bytesOut = 0, bytesIn = 0, packetsOut = 0, packetsIn = 0;
};

double NowMs() {
    static const Clock::time_point epoch = Clock::now();
    return std::chrono::duration<double, std::milli>(Clock::now() - epoch).count();
}

struct LoadClient : RoomClientListener {
    RoomClient client;
    int index = 0;
    int32_t car = 0;
    int32_t actor = 0;  // kept after a disconnect, which clears the client's own
    bool connected = false, joined = false, failed = false;
    std::string failure;
    std::vector<std::pair<int32_t, int32_t>> order;  // (sender, seq) of via-server calls
    std::vector<double> rttMs;                       // own calls
    uint64_t errors = 0;
    // Counted by the client's thread, summed by the main thread for the rates.
    std::atomic<uint64_t> streamsIn{0}, streamsSent{0}, callsSent{0};
    double nextStream = 0;  // room time, seconds
    uint64_t ticks = 0;     // stream ticks sent
    int32_t seq = 0;
    std::atomic<uint64_t> received{0};  // order.size(), readable from the main thread
    Totals marks[2];                    // taken by the client's thread as measuring starts and ends

    Totals Mark() const {
        Totals t;
        t.calls = callsSent.load(std::memory_order_relaxed);
        t.streams = streamsSent.load(std::memory_order_relaxed);
        t.streamsIn = streamsIn.load(std::memory_order_relaxed);
        t.callsIn = received.load(std::memory_order_relaxed);
        auto x = client.GetTransportStats();
        t.bytesOut = x.bytesSent;
        t.bytesIn = x.bytesReceived;
        t.packetsOut = x.packetsSent;
        t.packetsIn = x.packetsReceived;
        return t;
    }

    void OnConnected() override { connected = true; }
    void OnConnectFailed(const DisconnectInfo& i) override { failed = true; failure = i.message; }
    void OnDisconnected(const DisconnectInfo& i) override { failed = true; failure = i.message; }
    void OnJoinedRoom() override { joined = true; }
    void OnJoinRandomFailed(ErrorCode, const std::string& m) override { failed = true; failure = "join: " + m; }
    void OnCreateRoomFailed(ErrorCode, const std::string& m) override { failed = true; failure = "create: " + m; }
    void OnError(OpCode, ErrorCode, const std::string&) override { ++errors; }
    void OnStream(const StreamInfo&) override { streamsIn.fetch_add(1, std::memory_order_relaxed); }
    void OnRemoteCall(const RemoteCallInfo& c) override {
        if (c.method != "Tick" || c.args.size() != 2) return;
        const int32_t* s = c.args[0].Get<int32_t>();
        const double* sent = c.args[1].Get<double>();
        if (s == nullptr || sent == nullptr) return;
        order.emplace_back(c.sender, *s);
        received.fetch_add(1, std::memory_order_relaxed);
        if (c.sender == client.GetLocalActor() && g_measuring.load(std::memory_order_relaxed)) rttMs.push_back(NowMs() - *sent);
    }
};

struct Room {
    std::vector<LoadClient*> peers;
};

double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

uint16_t FreeUdpPort() { return vx::test::LoopbackUdp().Port(); }

// UDP datagrams this machine dropped for full receive buffers since boot (-1: unknown). On
// loopback each one is a reliable message ENet must resend after a timeout.
long long UdpReceiveBufferDrops() {
    std::ifstream f("/proc/net/snmp");
    std::string line, header;
    while (std::getline(f, line)) {
        if (line.rfind("Udp: ", 0) != 0) continue;
        if (header.empty()) {
            header = line;
            continue;
        }
        std::istringstream names(header), values(line);
        std::string name, value;
        while (names >> name && values >> value) {
            if (name == "RcvbufErrors") return std::stoll(value);
        }
    }
    return -1;
}

// A field of /proc/PID/status in KiB ("VmRSS", "VmHWM"); -1 when unknown.
long ProcessStatusKiB(pid_t pid, const std::string& field) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

double ProcessCpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

template <typename Pred>
bool PumpUntil(std::vector<LoadClient*>& cs, Pred done, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        for (LoadClient* c : cs) c->client.Service();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"room_load: load and ordering check of a vexbrum-room server"};
    std::string server;
    int clients = 64;
    double seconds = 10;
    int threads = 0;
    int pinServer = -1;
    int serverPid = 0;
    double frameMs = 1;
    double drainSeconds = 8;
    double warmupSeconds = 2;
    bool attack = false;
    double attackIntervalMs = 200;
    app.add_option("--server", server, "HOST:PORT of a running server (default: start vexbrum-room as a child)");
    app.add_option("--clients", clients, "clients, in rooms of 8")->capture_default_str()->check(CLI::Range(1, 4000));
    app.add_option("--seconds", seconds, "measured seconds")->capture_default_str()->check(CLI::Range(1.0, 3600.0));
    app.add_option("--threads", threads, "client threads (default: cores - 2, at most 12)")->check(CLI::Range(0, 64));
    app.add_option("--pin-server", pinServer, "pin the child server to this CPU")->check(CLI::Range(-1, 1023));
    app.add_option("--server-pid", serverPid, "pid of an external server, for its CPU share");
    app.add_option("--frame-ms", frameMs,
                   "each client thread's frame: send what is due, then service every client once; 0 spins")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 50.0));
    app.add_option("--warmup-seconds", warmupSeconds, "seconds of full traffic before the measured seconds start")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 600.0));
    app.add_option("--drain-seconds", drainSeconds, "after sending stops, wait until this long passes without a call arriving")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 600.0));
    app.add_flag("--attack", attack, "hostile peers attack the server during the run, and newcomers keep joining");
    app.add_option("--attack-interval-ms", attackIntervalMs, "milliseconds between two attacks")
        ->capture_default_str()
        ->check(CLI::Range(10.0, 10000.0));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "room_load: %s\n", e.what());
        return 2;
    }
    spdlog::set_level(spdlog::level::err);
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);

    std::string host = "127.0.0.1";
    uint16_t port = 0;
    pid_t child = 0;
    if (server.empty()) {
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vexbrum-room";
        if (!std::filesystem::exists(exe)) {
            std::fprintf(stderr, "room_load: %s not found; build it or pass --server\n", exe.c_str());
            return 2;
        }
        port = FreeUdpPort();
        std::string portText = std::to_string(port);
        std::vector<std::string> args = {exe.string(), "--port", portText, "--bind", "127.0.0.1", "--stats-interval", "5", "--log-level", "warn",
                                         "--max-peers-per-address", "4095"};  // every client is on loopback
        std::vector<char*> argvChild;
        for (auto& a : args) argvChild.push_back(a.data());
        argvChild.push_back(nullptr);
        if (posix_spawn(&child, exe.c_str(), nullptr, nullptr, argvChild.data(), environ) != 0) {
            std::fprintf(stderr, "room_load: cannot start %s\n", exe.c_str());
            return 2;
        }
        if (pinServer >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(pinServer, &set);
            sched_setaffinity(child, sizeof set, &set);
        }
        serverPid = child;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } else {
        size_t colon = server.rfind(':');
        if (colon == std::string::npos) {
            std::fprintf(stderr, "room_load: --server wants HOST:PORT\n");
            return 2;
        }
        host = server.substr(0, colon);
        try {
            port = static_cast<uint16_t>(std::stoi(server.substr(colon + 1)));
        } catch (...) {
            std::fprintf(stderr, "room_load: bad port in --server %s\n", server.c_str());
            return 2;
        }
    }
    auto stopChild = [&] {
        if (child > 0) {
            kill(child, SIGTERM);
            int status = 0;
            waitpid(child, &status, 0);
            child = 0;
        }
    };
    if (threads == 0) threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 2, 1, 12);

    // ---- connect and fill rooms, one room at a time so that JoinRandom fills the newest ----
    std::vector<std::unique_ptr<LoadClient>> all;
    std::vector<Room> rooms;
    RoomClientSettings settings;
    settings.host = host;
    settings.port = port;
    settings.gameVersion = "room_load";
    std::vector<LoadClient*> everyone;
    double lastKeepAlive = NowMs();
    int failedJoins = 0;
    for (int first = 0; first < clients; first += kRoomSize) {
        Room room;
        for (int i = first; i < std::min(clients, first + kRoomSize); ++i) {
            auto c = std::make_unique<LoadClient>();
            c->index = i;
            c->client.SetListener(c.get());
            settings.nickname = "load" + std::to_string(i);
            settings.userId = settings.nickname;
            c->client.Connect(settings);
            room.peers.push_back(c.get());
            all.push_back(std::move(c));
        }
        bool ok = PumpUntil(room.peers, [&] {
            return std::all_of(room.peers.begin(), room.peers.end(), [](LoadClient* c) { return c->connected || c->failed; });
        }, 10);
        ok = ok && std::none_of(room.peers.begin(), room.peers.end(), [](LoadClient* c) { return c->failed; });
        if (ok) {
            room.peers[0]->client.CreateRoom(RoomOptions{kRoomSize, true, true});
            ok = PumpUntil(room.peers, [&] { return room.peers[0]->joined || room.peers[0]->failed; }, 10) && room.peers[0]->joined;
        }
        if (ok) {
            for (size_t i = 1; i < room.peers.size(); ++i) room.peers[i]->client.JoinRandomRoom();
            ok = PumpUntil(room.peers, [&] {
                return std::all_of(room.peers.begin(), room.peers.end(), [](LoadClient* c) { return c->joined || c->failed; });
            }, 10);
        }
        for (LoadClient* c : room.peers) {
            if (!c->joined || c->client.GetRoomName() != room.peers[0]->client.GetRoomName()) ++failedJoins;
        }
        for (LoadClient* c : room.peers) {
            c->actor = c->client.GetLocalActor();
            c->car = c->client.Instantiate("Car", {}, {}).empty() ? 0 : c->client.GetLocalActor() * kViewIdsPerActor + 1;
            everyone.push_back(c);
        }
        rooms.push_back(room);
        if (NowMs() - lastKeepAlive > 200) {
            for (LoadClient* c : everyone) c->client.Service();
            lastKeepAlive = NowMs();
        }
    }
    // Let every instantiation and arrival settle.
    PumpUntil(everyone, [] { return false; }, 0.5);
    int connected = 0;
    for (LoadClient* c : everyone) connected += c->joined && !c->failed;
    std::printf("connected clients: %d of %d in %zu rooms (%d join failures)\n", connected, clients, rooms.size(), failedJoins);

    // ---- the attack, from here until sending stops ----
    const long rssBeforeKiB = serverPid > 0 ? ProcessStatusKiB(serverPid, "VmRSS") : -1;
    std::atomic<bool> attackReady{false}, stopAttack{false};
    std::unique_ptr<vx::bench::RoomAttacks> attacks;
    std::thread attacker;
    if (attack) {
        attacks = std::make_unique<vx::bench::RoomAttacks>(host, port, settings.gameVersion, attackIntervalMs);
        attacker = std::thread([&] { attacks->Run(attackReady, stopAttack); });
        // The honest clients are serviced while the accomplice fills the attack room's cache.
        PumpUntil(everyone, [&] { return attackReady.load(); }, 60);
    }

    // ---- measurement ----
    std::atomic<bool> sending{true}, running{true};
    std::vector<std::vector<double>> spreads(static_cast<size_t>(threads));
    std::vector<std::vector<double>> frameWork(static_cast<size_t>(threads));  // ms of work per frame
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<Room*> mine;
            for (size_t r = static_cast<size_t>(t); r < rooms.size(); r += static_cast<size_t>(threads)) mine.push_back(&rooms[r]);
            double start = NowMs();
            double nextSpread = start + 100;
            bool wasMeasuring = false;
            double nextFrame = start;
            while (running.load(std::memory_order_relaxed)) {
                double now = NowMs();
                bool send = sending.load(std::memory_order_relaxed);
                for (Room* r : mine) {
                    for (LoadClient* c : r->peers) {
                        // Each client sends its state on the room's send grid, as the game's
                        // network views do, and its call on every fourth of those ticks (as a
                        // game's calls leave on the frame that also sends its state), the
                        // clients of a room taking turns.
                        double roomNow = c->client.GetRoomTime();
                        if (send && c->car != 0 && c->client.HasRoomTime() && roomNow >= c->nextStream) {
                            c->nextStream = c->client.NextSendTick(0.05, roomNow);
                            c->client.SendStream(c->car, {Value(Vec3{1, 0, 2}), Value(Quat{}), Value(Vec3{0, 0, 5})});
                            ++c->streamsSent;
                            if (c->ticks++ % 4 == static_cast<uint64_t>(c->index % 4) &&
                                c->client.RemoteCall(kTickView, "Tick", RpcTarget::AllViaServer, {Value(c->seq), Value(NowMs())})) {
                                ++c->seq;
                                ++c->callsSent;
                            }
                        }
                        c->client.Service();
                    }
                }
                const bool measuring = g_measuring.load(std::memory_order_relaxed);
                if (measuring != wasMeasuring) {
                    // Each thread marks its own clients: the client state is not shared.
                    wasMeasuring = measuring;
                    for (Room* r : mine)
                        for (LoadClient* c : r->peers) c->marks[measuring ? 0 : 1] = c->Mark();
                }
                if (send && measuring && now >= nextSpread) {
                    nextSpread += 100;
                    for (Room* r : mine) {
                        double lo = 1e300, hi = -1e300;
                        double t0 = NowMs();
                        for (LoadClient* c : r->peers) {
                            double adjusted = c->client.GetRoomTime() * 1000 - (NowMs() - t0);
                            lo = std::min(lo, adjusted);
                            hi = std::max(hi, adjusted);
                        }
                        spreads[static_cast<size_t>(t)].push_back(hi - lo);
                    }
                }
                if (send && measuring) frameWork[static_cast<size_t>(t)].push_back(NowMs() - now);
                // A frame loop, not a spin: each client is serviced once per frame, so what
                // arrived during a frame is read (and acknowledged) in one go.
                nextFrame += frameMs;
                double wait = nextFrame - NowMs();
                if (wait > 0) {
                    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
                } else {
                    nextFrame = NowMs();
                    if (frameMs <= 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
        });
    }
    // The warm-up: every client sends from the first tick, so the load arrives all at once;
    // the figures describe the server once it has settled to it, as under a load that grows.
    std::this_thread::sleep_for(std::chrono::duration<double>(warmupSeconds));
    double cpu0 = serverPid > 0 ? ProcessCpuSeconds(serverPid) : 0;
    const long long drops0 = UdpReceiveBufferDrops();
    auto wall0 = Clock::now();
    g_measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    sending = false;
    g_measuring = false;
    stopAttack = true;
    if (attacker.joinable()) attacker.join();
    double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    double cpu = serverPid > 0 ? ProcessCpuSeconds(serverPid) - cpu0 : -1;
    const long long drops = drops0 < 0 ? -1 : UdpReceiveBufferDrops() - drops0;
    // Drain: wait until every call reached every peer of its room, or nothing moved for
    // --drain-seconds (an overloaded link resends with a backoff of seconds; a shorter wait
    // counts those as lost).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the workers see `sending`
    uint64_t expectedTotal = 0;
    for (Room& r : rooms) {
        uint64_t sentInRoom = 0;
        for (LoadClient* c : r.peers) sentInRoom += c->callsSent;  // final: sending stopped
        expectedTotal += sentInRoom * r.peers.size();
    }
    uint64_t lastSeen = 0;
    auto lastProgress = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto drain0 = Clock::now();
    while (Clock::now() - lastProgress < std::chrono::duration<double>(drainSeconds)) {
        uint64_t seen = 0;
        for (LoadClient* c : everyone) seen += c->received.load(std::memory_order_relaxed);
        if (seen >= expectedTotal) break;
        if (seen != lastSeen) {
            lastSeen = seen;
            lastProgress = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    double drained = std::chrono::duration<double>(Clock::now() - drain0).count();
    running = false;
    for (auto& w : workers) w.join();

    // ---- results ----
    uint64_t errors = 0;
    std::vector<double> rtt, spread;
    for (LoadClient* c : everyone) {
        errors += c->errors;
        rtt.insert(rtt.end(), c->rttMs.begin(), c->rttMs.end());
    }
    for (auto& s : spreads) spread.insert(spread.end(), s.begin(), s.end());
    std::vector<double> work;
    for (auto& w : frameWork) work.insert(work.end(), w.begin(), w.end());
    // Every peer of a room must run the same calls in the same order. A peer that was dropped
    // stops early, so its sequence must be a prefix of the room's longest one; from each sender a
    // peer sees seq 0, 1, 2, ... without a gap. Calls lost between two peers that both stayed
    // connected count as lost; calls that a drop cut off (to or from the dropped peer) are
    // counted apart, next to the drops themselves.
    int mismatches = 0, roomsWithDrops = 0;
    uint64_t lost = 0, cutByDrops = 0, lostOnStalledLinks = 0;
    // A link that has not heard the server for a second (it pings every 500 ms) is resending
    // with a backoff: what it still misses is in flight, not gone, until it recovers or times out.
    auto stalled = [](const LoadClient* c) { return c->client.GetTransportStats().silentMs >= 1000; };
    // A peer the server timed out may not have timed the server out yet: the others' player
    // lists tell.
    for (Room& r : rooms) {
        for (LoadClient* c : r.peers) {
            for (LoadClient* o : r.peers) {
                if (o != c && !o->failed && !c->failed && o->client.FindPlayer(c->actor) == nullptr) {
                    c->failed = true;
                    c->failure = "left the room on the server's side";
                }
            }
        }
    }
    for (Room& r : rooms) {
        const LoadClient* longest = r.peers[0];
        bool anyDropped = false;
        for (LoadClient* c : r.peers) {
            if (c->order.size() > longest->order.size()) longest = c;
            anyDropped = anyDropped || c->failed;
        }
        roomsWithDrops += anyDropped;
        std::map<int32_t, const LoadClient*> byActor;
        for (LoadClient* c : r.peers) byActor[c->actor] = c;
        for (LoadClient* c : r.peers) {
            bool prefix = std::equal(c->order.begin(), c->order.end(), longest->order.begin());
            std::map<int32_t, int32_t> next;  // sender -> next expected seq
            bool contiguous = true;
            for (auto [sender, s] : c->order) {
                if (s != next[sender]++) contiguous = false;
            }
            if (!prefix || !contiguous) ++mismatches;
            for (auto& [actor, sender] : byActor) {
                uint64_t got = static_cast<uint64_t>(next[actor]);
                uint64_t sentBy = sender->callsSent;
                if (got >= sentBy) continue;
                if (c->failed || sender->failed) {
                    cutByDrops += sentBy - got;
                } else {
                    lost += sentBy - got;
                    if (stalled(c) || stalled(sender)) lostOnStalledLinks += sentBy - got;
                }
            }
        }
    }
    auto rate = [&](uint64_t Totals::*field) {
        uint64_t sum = 0;
        for (LoadClient* c : everyone) sum += c->marks[1].*field - c->marks[0].*field;
        return static_cast<double>(sum) / wall;
    };
    std::printf("clients: %d  rooms: %zu  threads: %d  frame: %.1f ms  seconds: %.1f\n", connected, rooms.size(), threads, frameMs, wall);
    std::printf("messages/s: sent %.0f (streams %.0f, via-server calls %.0f)  received %.0f\n",
                rate(&Totals::streams) + rate(&Totals::calls), rate(&Totals::streams), rate(&Totals::calls),
                rate(&Totals::streamsIn) + rate(&Totals::callsIn));
    std::printf("bytes/s (client side, ENet payload): sent %.0f  received %.0f\n", rate(&Totals::bytesOut), rate(&Totals::bytesIn));
    std::printf("datagrams/s (client side): sent %.0f  received %.0f\n", rate(&Totals::packetsOut), rate(&Totals::packetsIn));
    if (cpu >= 0) {
        std::printf("server CPU: %.1f%% of one core\n", 100.0 * cpu / wall);
    } else {
        std::printf("server CPU: n/a (pass --server-pid)\n");
    }
    std::printf("via-server round trip to sender: p50 %.2f ms  p99 %.2f ms  max %.2f ms  (%zu calls)\n", Percentile(rtt, 0.5),
                Percentile(rtt, 0.99), rtt.empty() ? 0 : *std::max_element(rtt.begin(), rtt.end()), rtt.size());
    std::printf("room clock spread across a room: p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", Percentile(spread, 0.5),
                Percentile(spread, 0.99), spread.empty() ? 0 : *std::max_element(spread.begin(), spread.end()));
    std::printf("UDP datagrams dropped for full receive buffers (whole machine): %lld during the measurement\n", drops);
    // The tool's own lag: a client thread whose frames overrun adds their length to every
    // round trip it measures.
    std::printf("client thread frame work: p50 %.2f ms  p99 %.2f ms  max %.2f ms (frame %.1f ms)\n", Percentile(work, 0.5),
                Percentile(work, 0.99), work.empty() ? 0 : *std::max_element(work.begin(), work.end()), frameMs);
    int dropped = 0;
    for (LoadClient* c : everyone) dropped += c->failed;
    std::printf("clients disconnected during the run: %d (in %d rooms; %llu calls to or from them cut off)\n", dropped,
                roomsWithDrops, static_cast<unsigned long long>(cutByDrops));
    std::map<std::string, int> reasons;
    for (LoadClient* c : everyone) {
        if (c->failed) ++reasons[c->failure];
    }
    for (auto& [why, n] : reasons) std::printf("  %d: %s\n", n, why.c_str());
    std::printf("drain: %.1f s (stops after %.0f s without an arrival)\n", drained, drainSeconds);
    std::printf("order mismatches: %d  lost reliable messages: %llu (%llu of them on a link silent for 1 s or more)  server errors: %llu\n",
                mismatches, static_cast<unsigned long long>(lost), static_cast<unsigned long long>(lostOnStalledLinks),
                static_cast<unsigned long long>(errors));
    const long peakKiB = serverPid > 0 ? ProcessStatusKiB(serverPid, "VmHWM") : -1;
    std::printf("server resident memory: %.1f MiB after the clients joined, peak %.1f MiB\n", static_cast<double>(rssBeforeKiB) / 1024,
                static_cast<double>(peakKiB) / 1024);
    if (attacks) {
        const vx::bench::AttackStats& a = attacks->stats;
        std::printf("attacks:");
        for (int k = 0; k < 5; ++k) std::printf(" %s %llu", vx::bench::RoomAttacks::kKinds[k], static_cast<unsigned long long>(a.attacks[k]));
        std::printf("  (attackers refused %llu times, %llu attackers dropped)\n", static_cast<unsigned long long>(a.refusals),
                    static_cast<unsigned long long>(a.attackersDropped));
        std::vector<double> joinMs = a.joinMs;
        std::printf("newcomers during the attack: %llu joined, %llu failed; connect to joined p50 %.1f ms  p99 %.1f ms\n",
                    static_cast<unsigned long long>(a.joinsAttempted - a.joinsFailed), static_cast<unsigned long long>(a.joinsFailed),
                    Percentile(joinMs, 0.5), Percentile(joinMs, 0.99));
        for (const std::string& why : a.joinFailures) std::printf("  failed join: %s\n", why.c_str());
    }
    all.clear();
    stopChild();
    bool good = mismatches == 0 && lost == 0 && connected == clients && errors == 0 && dropped == 0 &&
                (!attacks || attacks->stats.joinsFailed == 0);
    std::printf("%s\n", good ? "OK" : "FAILED");
    return good ? 0 : 1;
}
