#include "server/room/RoomServer.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include <enet/enet.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "roomservice/ClockProbe.h"
#include "roomservice/EnetLibrary.h"

namespace vx::room {

namespace {

// The server whose host is being serviced on this thread, for the intercept hook, which ENet
// calls without a user pointer.
thread_local RoomServer* tServicing = nullptr;

// The largest JoinedRoom frame without properties: frame header, room fields, and per player
// its actor, nickname and the count of its table.
constexpr uint32_t kSnapshotOverheadBytes =
    4 + (1 + kMaxRoomNameBytes) + 4 + 4 + 3 + 8 + 5 + kMaxPlayersPerRoom * (4 + 1 + kMaxNicknameBytes + 5);

}  // namespace

RoomServer::RoomServer(RoomServerConfig config) : config_(std::move(config)), rng_(std::random_device{}()) {}

RoomServer::~RoomServer() { Stop(); }

uint64_t RoomServer::NowUs() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count());
}

bool RoomServer::Start() {
    if (host_ != nullptr) return true;
    if (!EnetLibrary::Acquire()) {
        spdlog::error("room server: ENet failed to initialise");
        return false;
    }
    ENetAddress address{};
    if (config_.bindAddress.empty() || config_.bindAddress == "0.0.0.0") {
        address.host = ENET_HOST_ANY;
    } else if (enet_address_set_host_ip(&address, config_.bindAddress.c_str()) != 0) {
        spdlog::error("room server: bad bind address '{}'", config_.bindAddress);
        EnetLibrary::Release();
        return false;
    }
    address.port = config_.port;
    size_t peers = std::min<size_t>(std::max<uint32_t>(config_.maxPeers, 1), ENET_PROTOCOL_MAXIMUM_PEER_ID);
    config_.maxPeers = static_cast<uint32_t>(peers);
    // A joiner's snapshot carries every player's properties in one frame, which the client
    // must accept.
    if (config_.maxPropertyBytesPerRoom + kSnapshotOverheadBytes > kClientMaxMessageBytes) {
        config_.maxPropertyBytesPerRoom = kClientMaxMessageBytes - kSnapshotOverheadBytes;
        spdlog::warn("room server: property budget per room lowered to {} bytes, so that a joiner's snapshot fits a frame",
                     config_.maxPropertyBytesPerRoom);
    }
    // A few slots more than maxPeers, so that the next newcomer hears "server full".
    host_ = enet_host_create(&address, std::min<size_t>(peers + kRefusalSlots, ENET_PROTOCOL_MAXIMUM_PEER_ID), kChannelCount, 0, 0);
    if (host_ == nullptr) {
        spdlog::error("room server: cannot bind UDP {}:{} (in use or not permitted)", config_.bindAddress, config_.port);
        EnetLibrary::Release();
        return false;
    }
    // Room for what arrives while the busy loop sleeps between reads, and for a stall of the
    // thread of a few tens of milliseconds: a datagram dropped here is a reliable message
    // that waits out ENet's resend timer. Past net.core.rmem_max only a process allowed to
    // administer the network gets the full size (SO_RCVBUFFORCE); others get the cap.
    if (setsockopt(host_->socket, SOL_SOCKET, SO_RCVBUFFORCE, &kSocketBufferBytes, sizeof kSocketBufferBytes) != 0) {
        enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
    }
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, 4 * 1024 * 1024);
    host_->intercept = &RoomServer::InterceptDatagram;
    batch_.Bind(host_->socket);  // also turns on the kernel's arrival stamps
    peerSlots_ = host_->peerCount;
    host_->peerCount = std::min(peerSlots_, kPeerSlotMargin);
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port_ = bound.port;
    start_ = Clock::now();
    // Start as if busy: a server that opens its port to a crowd (a restart, or a load test)
    // would otherwise answer the first wave one message per datagram. The CPU-share samples
    // bring the holds down within a few hundred milliseconds when the load is light.
    SetLoad(1);
    lastHousekeeping_ = 0;
    lastStatsAt_ = 0;
    spdlog::info("room server listening on UDP {}:{} (protocol {}, up to {} peers)", config_.bindAddress, port_,
                 kProtocolVersion, peers);
    return true;
}

bool RoomServer::StartThread() {
    if (!Start()) return false;
    stopThread_ = false;
    thread_ = std::thread([this] {
        while (!stopThread_.load(std::memory_order_relaxed)) Service(2);
    });
    return true;
}

void RoomServer::Stop() {
    if (thread_.joinable()) {
        stopThread_ = true;
        thread_.join();
    }
    if (host_ == nullptr) return;
    host_->peerCount = peerSlots_;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* p = &host_->peers[i];
        if (p->state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect(p, static_cast<uint32_t>(ErrorCode::ServerStopping));
        if (p->data != nullptr) Forget(*static_cast<ServerPeer*>(p->data));
    }
    enet_host_flush(host_);
    graveyard_.clear();
    flushQueue_.clear();
    roomsLeaving_.clear();
    pacing_.clear();
    slowPeers_.clear();
    rooms_.clear();
    batch_.Bind(-1);
    enet_host_destroy(host_);
    host_ = nullptr;
    EnetLibrary::Release();
    spdlog::info("room server on port {} stopped", port_);
}

RoomServerStats RoomServer::GetStats() const {
    std::lock_guard<std::mutex> lock(statsMutex_);
    return published_;
}

void RoomServer::Service(uint32_t timeoutMs) {
    if (host_ == nullptr) return;
    ENetEvent ev;
    // enet_host_service walks every peer slot for its I/O and reads at most 256 datagrams, so
    // it is called once per round and the events of a round are drained with
    // enet_host_check_events, which does no I/O. While the server is lightly loaded the holds
    // are 0 and each batch leaves as soon as the socket is empty. Under load a peer's batch
    // waits for its hold from its first message (see FlushDue) while the rounds go on reading,
    // so that each peer gets few, full packets instead of one per message; between rounds the
    // thread sleeps a slice of the hold instead of waking for every datagram, since every
    // round costs a walk over all peers.
    int r = 0;
    RoomServer* outer = std::exchange(tServicing, this);
    DatagramBatch::Scope batching(batch_);
    for (int round = 0; round < 1000; ++round) {
        uint32_t datagramsBefore = host_->totalReceivedPackets;
        const bool mayWait = round == 0 && flushQueue_.empty() && !batch_.HasQueuedReads() && roomsLeaving_.empty();
        r = enet_host_service(host_, &ev, mayWait ? timeoutMs : 0);
        while (r > 0) {
            HandleEvent(ev);
            r = enet_host_check_events(host_, &ev);
        }
        // A leaver's notices, a slice per room and turn, before this round's batches leave.
        WorkOffLeaves();
        DropSlowPeers();
        // Acknowledgements read this round opened the windows of joiners taking a snapshot.
        PumpAllPaced();
        // Rooms whose tick is complete need not wait out the hold: their batches leave now,
        // after every event of the round, so a datagram's reliable and unreliable parts both
        // made it in. (Peers forgotten this round stay allocated until the end of Service.)
        for (ServerPeer* p : completedTick_) {
            if (!p->closing) FlushPeer(*p);
        }
        completedTick_.clear();
        // After a peer connects or leaves, ENet's next bandwidth pass sends a reliable
        // bandwidth-limit command to every peer, which with no limits on this host says
        // "unlimited" again: thousands of datagrams and acknowledgements in one go, once a
        // second while players come and go. Nothing is limited here, so the pass is skipped.
        if (host_->incomingBandwidth == 0 && host_->outgoingBandwidth == 0) host_->recalculateBandwidthLimits = 0;
        if (r < 0) break;
        const uint32_t read = host_->totalReceivedPackets - datagramsBefore;
        // Many datagrams in one read mean they queued in the socket while the last round ran:
        // the server is falling behind now, and waiting for the next CPU-share sample
        // (AdaptSendInterval) would let the queue grow, with one datagram per message, until
        // the socket overflows when load arrives all at once.
        if (read >= kBacklogReads && load_ < 1) SetLoad(1);
        uint64_t now = NowUs();
        const size_t queued = flushQueue_.size();
        uint64_t next = FlushDue(now);
        const bool flushed = flushQueue_.size() != queued;
        const bool leaveWork = !roomsLeaving_.empty();
        if (flushQueue_.empty()) {
            if (read == 0 && !leaveWork) break;
            continue;
        }
        // Idle, or busy with the socket read empty (ENet reads at most kEnetReadsPerService
        // datagrams per call): sleep until the next batch is due, or a slice of the hold.
        const bool busy = sendIntervalUs_ > 0;
        if (read == 0 || (busy && read < kEnetReadsPerService)) {
            if (flushed) enet_host_flush(host_);  // what FlushDue just queued leaves before the sleep
            batch_.FlushSends();
            uint64_t slice = std::max<uint64_t>(sendIntervalUs_ / 4, 100);
            if (next > now && !batch_.HasQueuedReads() && !leaveWork) WaitReadable(std::min(next - now, slice), !busy);
        }
    }
    tServicing = outer;
    if (r < 0) spdlog::warn("room server: ENet service error");
    DropSlowPeers();
    enet_host_flush(host_);
    graveyard_.clear();
    double now = NowSeconds();
    if (now - lastHousekeeping_ >= 0.1) {
        AdaptSendInterval(now - lastHousekeeping_);
        lastHousekeeping_ = now;
        Housekeeping();
    }
}

void RoomServer::WaitReadable(uint64_t us, bool wakeOnDatagram) {
    pollfd fd{host_->socket, POLLIN, 0};
    timespec t{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
    ppoll(wakeOnDatagram ? &fd : nullptr, wakeOnDatagram ? 1 : 0, &t, nullptr);
}

void RoomServer::AdaptSendInterval(double wallSeconds) {
    // The share of a core this thread used since the last call decides how long batches wait:
    // nothing below kIdleShare, the full busySendIntervalMs from kBusyShare on.
    constexpr double kIdleShare = 0.25, kBusyShare = 0.6;
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    double cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                 static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    double share = lastCpuSeconds_ > 0 && wallSeconds > 0 ? (cpu - lastCpuSeconds_) / wallSeconds : 0;
    lastCpuSeconds_ = cpu;
    double load = std::clamp((share - kIdleShare) / (kBusyShare - kIdleShare), 0.0, 1.0);
    // Moving towards the target smooths the feedback: batching lowers the share it is set from.
    SetLoad(config_.holdsFollowLoad ? 0.5 * load_ + 0.5 * load : 1.0);
}

void RoomServer::SetLoad(double load) {
    load_ = load;
    auto hold = [&](double ms) {
        double us = load_ * ms * 1000.0;
        return static_cast<uint64_t>(us < 50 ? 0 : us);
    };
    sendIntervalUs_ = hold(config_.busySendIntervalMs);
    streamHoldUs_ = hold(config_.busyStreamHoldMs);
}

void RoomServer::FitPeerRange(size_t slotInUse) {
    // ENet walks host->peerCount slots on every send pass, connected or not, and gives a new
    // peer the lowest free slot. So the walked range is kept at the highest slot in use plus a
    // margin for arrivals, and widened as peers arrive. Invariant: no slot at or past
    // peerCount is in any state but DISCONNECTED (ENet ignores datagrams for such slots).
    size_t highest = slotInUse;
    if (slotInUse == SIZE_MAX) {
        highest = 0;
        for (size_t i = host_->peerCount; i-- > 0;) {
            if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) {
                highest = i;
                break;
            }
        }
    }
    size_t wanted = std::min(peerSlots_, highest + 1 + kPeerSlotMargin);
    if (slotInUse != SIZE_MAX) wanted = std::max(wanted, host_->peerCount);  // arrivals only widen
    host_->peerCount = wanted;
}

void RoomServer::Housekeeping() {
    double now = NowSeconds();
    FitPeerRange(SIZE_MAX);
    // Peers that connected but never said Hello hold a slot: let them go. So do peers that
    // have said nothing for the idle limit of where they are.
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* p = &host_->peers[i];
        auto* sp = static_cast<ServerPeer*>(p->data);
        if (sp == nullptr || sp->closing) continue;
        if (!sp->greeted) {
            if (now - sp->connectedAt > config_.handshakeTimeoutSeconds) Drop(*sp, ErrorCode::BadHandshake, "no handshake in time");
            continue;
        }
        const double limit = sp->room != nullptr ? config_.idleInRoomSeconds : config_.idleInLobbySeconds;
        if (limit > 0 && now - sp->lastMessageAt > limit) {
            Drop(*sp, ErrorCode::Idle, fmt::format("no message for {:.0f} s {}", now - sp->lastMessageAt,
                                                   sp->room != nullptr ? "in a room" : "outside a room"));
        }
    }
    DropSlowPeers();
    totals_.rooms = rooms_.size();
    totals_.players = playerCount_;
    totals_.peers = peerCount_;
    totals_.socket = batch_.GetStats();
    if (!reportedBatching_ && host_->totalReceivedPackets > 0) {
        reportedBatching_ = true;
        if (totals_.socket.received == 0)
            spdlog::warn("room server: ENet's socket calls do not reach the batch; one system call per datagram");
    }
    {
        std::lock_guard<std::mutex> lock(statsMutex_);
        published_ = totals_;
    }
    if (config_.statsIntervalSeconds > 0 && now - lastStatsAt_ >= config_.statsIntervalSeconds) {
        double dt = lastStatsAt_ == 0 ? now : now - lastStatsAt_;
        if (dt <= 0) dt = 1;
        auto perCall = [](uint64_t datagrams, uint64_t calls) {
            return calls == 0 ? 0.0 : static_cast<double>(datagrams) / static_cast<double>(calls);
        };
        const DatagramBatch::Stats& sockNow = totals_.socket;
        const DatagramBatch::Stats& sockThen = lastStats_.socket;
        spdlog::info("stats: rooms={} players={} peers={} in={:.0f} msg/s {:.0f} B/s out={:.0f} msg/s {:.0f} B/s dropped={} refused={} "
                     "datagrams per system call: in={:.1f} out={:.1f}",
                     totals_.rooms, totals_.players, totals_.peers,
                     static_cast<double>(totals_.messagesIn - lastStats_.messagesIn) / dt,
                     static_cast<double>(totals_.bytesIn - lastStats_.bytesIn) / dt,
                     static_cast<double>(totals_.messagesOut - lastStats_.messagesOut) / dt,
                     static_cast<double>(totals_.bytesOut - lastStats_.bytesOut) / dt, totals_.peersDropped, totals_.peersRefused,
                     perCall(sockNow.received - sockThen.received, sockNow.receiveCalls - sockThen.receiveCalls),
                     perCall(sockNow.sent - sockThen.sent, sockNow.sendCalls - sockThen.sendCalls));
        lastStats_ = totals_;
        lastStatsAt_ = now;
    }
}

void RoomServer::HandleEvent(ENetEvent& ev) {
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: HandleConnect(ev); break;
        case ENET_EVENT_TYPE_RECEIVE: {
            auto* sp = static_cast<ServerPeer*>(ev.peer->data);
            if (sp != nullptr && !sp->closing) {
                HandlePacket(*sp, ev.channelID, ev.packet->data, ev.packet->dataLength);
                DropSlowPeers();
                if (!sp->closing && sp->room != nullptr && sendIntervalUs_ > 0 &&
                    sp->room->NoteHeard(*sp, NowUs(), sendIntervalUs_)) {
                    sp->room->ForEachPlayer([this](ServerPeer& p) { completedTick_.push_back(&p); });
                }
            }
            enet_packet_destroy(ev.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            auto* sp = static_cast<ServerPeer*>(ev.peer->data);
            if (sp != nullptr) {
                spdlog::info("peer {} ({}) {}", sp->id, sp->address, ev.data == 0 ? "disconnected or timed out" : "disconnected");
                Forget(*sp);
                DropSlowPeers();
            }
            break;
        }
        case ENET_EVENT_TYPE_NONE: break;
    }
}

int RoomServer::InterceptDatagram(_ENetHost* host, _ENetEvent*) {
    RoomServer* self = tServicing;
    ClockProbe probe;
    if (self == nullptr || self->host_ != host || !ClockProbe::Decode(host->receivedData, host->receivedDataLength, probe))
        return 0;  // ENet's own, or junk that ENet drops
    // Only peers past the handshake are answered: the port does not reflect datagrams to
    // addresses that never connected. The answer is no larger than the question.
    if (probe.reply || !self->probeAddresses_.contains(AddressKeyOf(host->receivedAddress.host, host->receivedAddress.port))) return 1;
    const auto arrived = LastArrival(host->socket, Clock::now());
    probe.reply = true;
    probe.serverArrivalUs = static_cast<uint64_t>(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(arrived - self->start_).count()));
    uint8_t bytes[ClockProbe::kSize];
    probe.Encode(bytes);
    ENetBuffer buffer{bytes, sizeof bytes};  // on Unix ENet lays it out as an iovec
    enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    return 1;
}

}  // namespace vx::room
