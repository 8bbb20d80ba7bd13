#pragma once
// The attacks of `room_load --attack`: peers speaking the room protocol the way a hostile
// client would, against the server while honest clients play, and a stream of honest newcomers
// that must still get into a room. One thread runs all of them (Run), with clients of its own.
//
// The attacks, in turn, one every `intervalMs`, all in one "attack room" that an accomplice
// made and filled with a cache of about 0.9 MB (the only open room, so newcomers land there):
//   properties  three properties of 61 KB, 128 of 1 KB, then small changes at 20 per second
//   replay      one packet of 300 join/leave pairs from a peer that never acknowledges
//   poison      four peers that own nothing fill the cache with buffered calls on the
//               accomplice's object and with global cached events, then leave
//   foreign     buffered damage of 1e9 on the accomplice's object, and the same as a request
//   objects     a peer makes 1,000 objects and leaves at once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>

#include "roomservice/EnetLibrary.h"
#include "roomservice/MessageBatch.h"
#include "roomservice/RoomClient.h"

namespace vx::bench {

using namespace vx::room;

struct AttackStats {
    uint64_t attacks[5] = {0, 0, 0, 0, 0};  // by kind, in the order of the header
    uint64_t refusals = 0;      // Error and JoinFailed answers the attackers got
    uint64_t attackersDropped = 0;
    uint64_t joinsAttempted = 0, joinsFailed = 0;
    std::vector<double> joinMs;  // connect to joined, for each newcomer that got in
    std::vector<std::string> joinFailures;
};

class RoomAttacks {
public:
    static constexpr const char* kKinds[5] = {"properties", "replay", "poison", "foreign", "objects"};

    RoomAttacks(std::string host, uint16_t port, std::string gameVersion, double intervalMs)
        : host_(std::move(host)), port_(port), version_(std::move(gameVersion)), intervalMs_(intervalMs) {}

    // Sets up the attack room, flags `ready`, then attacks and sends newcomers until `stop`.
    void Run(std::atomic<bool>& ready, const std::atomic<bool>& stop) {
        EnetLibrary::Acquire();
        Client& owner = NewClient("accomplice");
        owner_ = &owner;
        WaitFor([&] { return owner.connected || owner.gone; }, 5);
        owner.client.CreateRoom(RoomOptions{kMaxPlayersPerRoom, true, true});
        WaitFor([&] { return owner.joined || owner.gone; }, 5);
        ownerView_ = owner.client.Instantiate("Target", {}, {}).empty() ? 0 : kViewIdsPerActor + 1;
        // The cache: under the bytes-per-second flood limit, 25 objects of 2 KB per 250 ms.
        for (int i = 0; i < 450 && !owner.gone; ++i) {
            owner.client.Instantiate("Crate", {}, {}, Value(std::string(2000, 'c')));
            if (i % 25 == 24) WaitFor([] { return false; }, 0.25);
        }
        WaitFor([] { return false; }, 0.5);
        ready = true;
        double nextAttack = NowMs(), nextJoiner = NowMs();
        int kind = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const double now = NowMs();
            if (now >= nextAttack) {
                Start(kind);
                ++stats.attacks[kind];
                kind = (kind + 1) % 5;
                nextAttack += intervalMs_;
            }
            if (now >= nextJoiner) {
                StartJoiner();
                nextJoiner += 250;
            }
            Step(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Newcomers the end of the run cut short: in when they got in, otherwise not judged.
        for (auto& j : joiners_) {
            if (j->done) continue;
            if (j->joinedMs > 0) {
                Finish(*j, true, "");
            } else {
                --stats.joinsAttempted;
                j->peer->client.Disconnect();
            }
        }
        clients_.clear();
        silent_.clear();
        EnetLibrary::Release();
    }

    AttackStats stats;

private:
    struct Client : RoomClientListener {
        RoomClient client;
        bool connected = false, joined = false, gone = false;
        uint64_t refusals = 0;
        double dueMs = 0;  // when its script runs next
        int stage = 0;
        std::string why;
        void OnConnected() override { connected = true; }
        void OnConnectFailed(const DisconnectInfo& i) override { gone = true; why = i.message; }
        void OnDisconnected(const DisconnectInfo& i) override { gone = true; why = i.message; }
        void OnJoinedRoom() override { joined = true; }
        void OnLeftRoom() override { joined = false; }
        void OnJoinRandomFailed(ErrorCode, const std::string& m) override { ++refusals; why = m; }
        void OnCreateRoomFailed(ErrorCode, const std::string& m) override { ++refusals; why = m; }
        void OnError(OpCode, ErrorCode, const std::string&) override { ++refusals; }
    };
    struct Attacker {
        int kind;
        std::vector<Client*> peers;
        double startedMs;
        int stage = 0;
        bool done = false;
    };
    struct Joiner {
        Client* peer;
        double startedMs;
        double joinedMs = 0;
        bool done = false;
    };
    // A peer that sends Hello and one packet of frames, then never reads: it never
    // acknowledges what the server sends it. Dropped after a few seconds.
    struct SilentPeer {
        ENetHost* host = nullptr;
        ENetPeer* peer = nullptr;
        std::vector<uint8_t> packet;
        double bornMs = 0;
        bool sent = false;
        ~SilentPeer() {
            if (host != nullptr) enet_host_destroy(host);
        }
    };

    static double NowMs() {
        static const auto epoch = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - epoch).count();
    }

    Client& NewClient(const std::string& name) {
        clients_.push_back(std::make_unique<Client>());
        Client& c = *clients_.back();
        c.client.SetListener(&c);
        RoomClientSettings s;
        s.host = host_;
        s.port = port_;
        s.gameVersion = version_;
        s.nickname = name;
        s.userId = name;
        c.client.Connect(s);
        return c;
    }

    template <typename Pred>
    void WaitFor(Pred done, double seconds) {
        const double end = NowMs() + seconds * 1000;
        while (NowMs() < end && !done()) {
            for (auto& c : clients_) c->client.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static Table One(std::string key, Value v) {
        Table t;
        t.emplace(TableKey{std::move(key)}, std::move(v));
        return t;
    }

    static Value Blob(size_t bytes) {
        Array parts;
        for (; bytes > 0; bytes -= std::min<size_t>(bytes, 15000)) parts.emplace_back(std::string(std::min<size_t>(bytes, 15000), 'x'));
        return Value(std::move(parts));
    }

    void Start(int kind) {
        if (kind == 1) {
            auto s = std::make_unique<SilentPeer>();
            s->host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
            ENetAddress a{};
            enet_address_set_host(&a, host_.c_str());
            a.port = port_;
            s->peer = s->host ? enet_host_connect(s->host, &a, kChannelCount, 0) : nullptr;
            MessageBatch b;
            b.Add(HelloMsg{kProtocolVersion, version_, "silent", "Silent"});
            for (int i = 0; i < 300; ++i) {
                b.Add(JoinRandomMsg{});
                b.Add(LeaveRoomMsg{});
            }
            s->packet = b.Take();
            s->bornMs = NowMs();
            silent_.push_back(std::move(s));
            return;
        }
        Attacker a{kind, {}, NowMs()};
        const int peers = kind == 2 ? 4 : 1;
        for (int i = 0; i < peers; ++i) a.peers.push_back(&NewClient(std::string(kKinds[kind]) + std::to_string(i)));
        attackers_.push_back(std::move(a));
    }

    void StartJoiner() {
        ++stats.joinsAttempted;
        joiners_.push_back(std::make_unique<Joiner>(Joiner{&NewClient("newcomer"), NowMs()}));
    }

    void Finish(Joiner& j, bool ok, const std::string& why) {
        j.done = true;
        if (ok) {
            stats.joinMs.push_back(j.joinedMs - j.startedMs);
        } else {
            ++stats.joinsFailed;
            if (stats.joinFailures.size() < 10) stats.joinFailures.push_back(why);
        }
        j.peer->client.Disconnect();
    }

    // One step of an attacker's script; true when it is over.
    bool Script(Attacker& a, double now) {
        Client& c = *a.peers.front();
        auto all = [&](auto pred) { return std::all_of(a.peers.begin(), a.peers.end(), pred); };
        if (a.stage == 0) {  // connect and join the attack room
            if (all([](Client* p) { return p->connected; })) {
                for (Client* p : a.peers) p->client.JoinRandomRoom();
                a.stage = 1;
            }
            return now - a.startedMs > 5000;
        }
        if (a.stage == 1) {
            if (!all([](Client* p) { return p->joined; })) return now - a.startedMs > 5000;
            a.stage = 2;
            a.startedMs = now;
            switch (a.kind) {
                case 0:
                    for (int i = 1; i <= 3; ++i) c.client.SetLocalPlayerProperties(One("big" + std::to_string(i), Blob(61000)));
                    for (int i = 0; i < 128; ++i) c.client.SetLocalPlayerProperties(One("k" + std::to_string(i), Value(std::string(1000, 'k'))));
                    break;
                case 2:
                    for (Client* p : a.peers) {
                        for (int i = 0; i < 60; ++i) {
                            p->client.RemoteCall(ownerView_, "OnUpdateNicknameDisplay", RpcTarget::AllBufferedViaServer, {Value("junk")});
                            p->client.RemoteCall(7, "OnRespawn", RpcTarget::OthersBuffered, {});
                            p->client.RaiseEvent(5, Value(std::string(200, 'j')), {EventReceivers::Others, EventCaching::AddToRoomCacheGlobal, true});
                        }
                    }
                    break;
                case 3:
                    c.client.RemoteCall(ownerView_, "OnReduceHealth", RpcTarget::AllBufferedViaServer, {Value(1e9f)});
                    c.client.RemoteCall(ownerView_, "OnInformReduceHealth", RpcTarget::Player, {Value(1e9f)}, 1);
                    break;
                case 4:
                    for (int i = 0; i < 1000; ++i) c.client.Instantiate("Crate", {}, {});
                    break;
            }
            return false;
        }
        // stage 2: the properties attack goes on with small changes for two seconds.
        if (a.kind == 0 && now - a.startedMs < 2000) {
            if (now >= c.dueMs) {
                c.dueMs = now + 50;
                c.client.SetLocalPlayerProperties(One("score", Value(int32_t(++c.stage))));
            }
            return false;
        }
        if (a.kind == 4 || now - a.startedMs > 500) {
            for (Client* p : a.peers) p->client.LeaveRoom();
            return true;
        }
        return false;
    }

    void Step(double now) {
        for (auto& c : clients_) c->client.Service();
        for (Attacker& a : attackers_) {
            if (!a.done && Script(a, now)) a.done = true;
        }
        for (auto& j : joiners_) {
            if (j->done) continue;
            Client& p = *j->peer;
            if (p.connected && j->joinedMs == 0 && p.stage == 0) {
                p.client.JoinOrCreateRoom(RoomOptions{8, true, true});
                p.stage = 1;
            }
            if (p.joined && j->joinedMs == 0) j->joinedMs = now;
            if (p.gone && j->joinedMs == 0) Finish(*j, false, "disconnected: " + p.why);
            else if (p.refusals > 0 && j->joinedMs == 0) Finish(*j, false, "refused: " + p.why);
            else if (j->joinedMs == 0 && now - j->startedMs > 5000) Finish(*j, false, "no room within 5 s");
            else if (j->joinedMs > 0 && now - j->joinedMs > 1000) Finish(*j, true, "");
        }
        for (auto& s : silent_) {
            if (s->host == nullptr || s->sent) continue;
            ENetEvent ev;
            while (enet_host_service(s->host, &ev, 0) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    ENetPacket* p = enet_packet_create(s->packet.data(), s->packet.size(), ENET_PACKET_FLAG_RELIABLE);
                    enet_peer_send(s->peer, kChannelReliable, p);
                    enet_host_flush(s->host);
                    s->sent = true;
                    break;
                }
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            }
        }
        std::erase_if(silent_, [now](const std::unique_ptr<SilentPeer>& s) { return now - s->bornMs > 4000; });
        // Clients whose part is over leave the loop; their refusals and drops are counted.
        std::erase_if(attackers_, [](const Attacker& a) { return a.done; });
        std::erase_if(joiners_, [](const std::unique_ptr<Joiner>& j) { return j->done; });
        std::erase_if(clients_, [&](const std::unique_ptr<Client>& c) {
            const bool active = std::any_of(attackers_.begin(), attackers_.end(), [&](const Attacker& a) {
                                    return std::find(a.peers.begin(), a.peers.end(), c.get()) != a.peers.end();
                                }) ||
                                std::any_of(joiners_.begin(), joiners_.end(), [&](const auto& j) { return j->peer == c.get(); }) ||
                                c.get() == owner_;  // the accomplice stays
            if (active) return false;
            if (c->client.GetState() != RoomClient::State::Disconnected && c->client.IsInRoom()) return false;
            const bool joiner = c->client.GetNickname() == "newcomer";
            if (!joiner) {
                stats.refusals += c->refusals;
                stats.attackersDropped += c->gone;
            }
            return true;
        });
    }

    std::string host_;
    uint16_t port_;
    std::string version_;
    double intervalMs_;
    int32_t ownerView_ = 0;
    Client* owner_ = nullptr;
    std::vector<std::unique_ptr<Client>> clients_;  // the first is the accomplice
    std::vector<Attacker> attackers_;
    std::vector<std::unique_ptr<Joiner>> joiners_;
    std::vector<std::unique_ptr<SilentPeer>> silent_;
};

}  // namespace vx::bench
