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
#include "roomservice/FrameReader.h"

namespace vx::room {

namespace {

std::string AddressText(const ENetAddress& a) {
    char ip[64] = {0};
    if (enet_address_get_host_ip(&a, ip, sizeof ip) != 0) std::strcpy(ip, "?");
    return fmt::format("{}:{}", ip, a.port);
}

uint64_t AddressKey(const ENetAddress& a) { return (static_cast<uint64_t>(a.host) << 16) | a.port; }

// The server whose host is being serviced on this thread, for the intercept hook, which ENet
// calls without a user pointer.
thread_local RoomServer* tServicing = nullptr;

std::string Clip(std::string s) {
    if (s.size() > kMaxMessageTextBytes) s.resize(kMaxMessageTextBytes);
    return s;
}

// What a paced packet holds of its peer's window; ENet frees the packet once the peer has
// acknowledged all of it (or the peer is gone), and the window opens by as much.
struct PacedTicket {
    std::shared_ptr<PacedWindow> window;
    size_t bytes;
};

void ENET_CALLBACK OnPacedPacketFreed(ENetPacket* packet) {
    auto* ticket = static_cast<PacedTicket*>(packet->userData);
    if (ticket == nullptr) return;
    ticket->window->inFlight -= ticket->bytes;
    packet->userData = nullptr;
    delete ticket;
}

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
        const bool mayWait = round == 0 && flushQueue_.empty() && !batch_.HasQueuedReads();
        r = enet_host_service(host_, &ev, mayWait ? timeoutMs : 0);
        while (r > 0) {
            HandleEvent(ev);
            r = enet_host_check_events(host_, &ev);
        }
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
        if (flushQueue_.empty()) {
            if (read == 0) break;
            continue;
        }
        // Idle, or busy with the socket read empty (ENet reads at most kEnetReadsPerService
        // datagrams per call): sleep until the next batch is due, or a slice of the hold.
        const bool busy = sendIntervalUs_ > 0;
        if (read == 0 || (busy && read < kEnetReadsPerService)) {
            if (flushed) enet_host_flush(host_);  // what FlushDue just queued leaves before the sleep
            batch_.FlushSends();
            uint64_t slice = std::max<uint64_t>(sendIntervalUs_ / 4, 100);
            if (next > now && !batch_.HasQueuedReads()) WaitReadable(std::min(next - now, slice), !busy);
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

void RoomServer::Queue(ServerPeer& to, std::span<const uint8_t> frame, uint8_t channel) {
    if (to.closing) return;
    if (!to.paced.empty()) {
        // Behind a snapshot: reliable frames wait their turn; streams are for views the peer
        // does not know yet, and the next ones will do.
        if (channel != kChannelReliable) return;
        to.paced.push_back({std::make_shared<const std::vector<uint8_t>>(frame.begin(), frame.end()), true});
        to.pacedLiveBytes += frame.size();
        ++totals_.messagesOut;
        if (to.pacedLiveBytes > config_.maxReplayBacklogBytes && !to.tooSlow) {
            to.tooSlow = true;
            slowPeers_.push_back(&to);
        }
        return;
    }
    MessageBatch& batch = channel == kChannelReliable ? to.reliable : to.unreliable;
    uint32_t limit = channel == kChannelReliable ? config_.maxReliablePacketBytes : config_.maxUnreliablePacketBytes;
    if (!batch.Empty() && batch.Bytes() + frame.size() > limit) FlushPeer(to);
    if (batch.Empty()) (channel == kChannelReliable ? to.reliableSinceUs : to.unreliableSinceUs) = NowUs();
    batch.AddFrame(frame.data(), frame.size());
    ++totals_.messagesOut;
    if (!to.queuedForFlush) {
        to.queuedForFlush = true;
        flushQueue_.push_back(&to);
    }
}

void RoomServer::QueuePaced(ServerPeer& to, std::vector<SharedFrame> frames) {
    if (to.closing) return;
    if (to.paced.empty()) FlushPeer(to);  // what was queued before leaves first
    for (SharedFrame& f : frames) to.paced.push_back({std::move(f), false});
    totals_.messagesOut += frames.size();
    if (!to.inPacingList) {
        to.inPacingList = true;
        pacing_.push_back(&to);
    }
    PumpPaced(to);
}

void RoomServer::PumpPaced(ServerPeer& peer) {
    if (peer.closing || peer.enet == nullptr || peer.paced.empty()) return;
    PacedWindow& window = *peer.window;
    if (window.inFlight >= config_.replayWindowBytes) return;
    KeepResendFloor(peer.enet, config_.resend);
    while (!peer.paced.empty() && window.inFlight < config_.replayWindowBytes) {
        pacedPacket_.clear();
        const size_t room = std::min<size_t>(config_.maxReliablePacketBytes, config_.replayWindowBytes - window.inFlight);
        while (!peer.paced.empty()) {
            const ServerPeer::PacedFrame& f = peer.paced.front();
            if (!pacedPacket_.empty() && pacedPacket_.size() + f.frame->size() > room) break;
            pacedPacket_.insert(pacedPacket_.end(), f.frame->begin(), f.frame->end());
            if (f.live) peer.pacedLiveBytes -= f.frame->size();
            peer.paced.pop_front();
        }
        ENetPacket* packet = enet_packet_create(pacedPacket_.data(), pacedPacket_.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet == nullptr) break;
        packet->userData = new PacedTicket{peer.window, pacedPacket_.size()};
        packet->freeCallback = &OnPacedPacketFreed;
        window.inFlight += pacedPacket_.size();
        totals_.bytesOut += pacedPacket_.size();
        if (enet_peer_send(peer.enet, kChannelReliable, packet) != 0) enet_packet_destroy(packet);
    }
}

void RoomServer::PumpAllPaced() {
    size_t kept = 0;
    for (ServerPeer* p : pacing_) {
        PumpPaced(*p);
        if (p->closing || p->paced.empty()) {
            p->inPacingList = false;
            continue;
        }
        pacing_[kept++] = p;
    }
    pacing_.resize(kept);
}

void RoomServer::DropSlowPeers() {
    while (!slowPeers_.empty()) {
        ServerPeer* p = slowPeers_.back();
        slowPeers_.pop_back();
        if (!p->closing) {
            Drop(*p, ErrorCode::Flood, fmt::format("{} bytes of the room's traffic wait behind its snapshot, over {}",
                                                   p->pacedLiveBytes, config_.maxReplayBacklogBytes));
        }
    }
}

void RoomServer::FlushPeer(ServerPeer& peer) {
    if (peer.enet != nullptr && !peer.reliable.Empty()) KeepResendFloor(peer.enet, config_.resend);
    auto send = [&](MessageBatch& batch, uint8_t channel, uint32_t flags) {
        if (batch.Empty()) return;
        const std::vector<uint8_t>& bytes = batch.Data();
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        totals_.bytesOut += bytes.size();
        batch.Clear();  // keeps its capacity for the next tick
        if (packet == nullptr) return;
        if (enet_peer_send(peer.enet, channel, packet) != 0) enet_packet_destroy(packet);
    };
    send(peer.reliable, kChannelReliable, ENET_PACKET_FLAG_RELIABLE);
    send(peer.unreliable, kChannelUnreliable, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
}

uint64_t RoomServer::FlushDue(uint64_t now) {
    // A peer's reliable batch waits up to sendIntervalUs_ from its first message; a batch of
    // state streams alone (which receivers interpolate) up to streamHoldUs_, unless it can
    // ride in the same datagram as a reliable one. Clients that send on the room's send grid
    // reach the server together, so one hold gathers a whole room's tick.
    uint64_t next = UINT64_MAX;
    size_t kept = 0;
    for (ServerPeer* p : flushQueue_) {
        const bool reliable = !p->reliable.Empty(), unreliable = !p->unreliable.Empty();
        if (p->closing || (!reliable && !unreliable)) {
            p->queuedForFlush = false;
            continue;
        }
        uint64_t due = UINT64_MAX;
        if (reliable) due = p->reliableSinceUs + sendIntervalUs_;
        if (unreliable) due = std::min(due, p->unreliableSinceUs + streamHoldUs_);
        if (due <= now) {
            FlushPeer(*p);
            p->queuedForFlush = false;
            continue;
        }
        next = std::min(next, due);
        flushQueue_[kept++] = p;
    }
    flushQueue_.resize(kept);
    return next;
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
    if (probe.reply || !self->probeAddresses_.contains(AddressKey(host->receivedAddress))) return 1;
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

void RoomServer::HandleConnect(ENetEvent& ev) {
    auto sp = std::make_unique<ServerPeer>();
    sp->enet = ev.peer;
    sp->id = nextPeerId_++;
    sp->address = AddressText(ev.peer->address);
    sp->addressKey = AddressKey(ev.peer->address);
    sp->host = ev.peer->address.host;
    double now = NowSeconds();
    sp->connectedAt = now;
    sp->lastMessageAt = now;
    sp->messageBudget = TokenBucket(config_.flood.messagesPerSecond, config_.flood.burstMessages, now);
    sp->byteBudget = TokenBucket(config_.flood.bytesPerSecond, config_.flood.burstBytes, now);
    EnetTimeouts t = DeriveEnetTimeouts(config_.resend);
    enet_peer_timeout(ev.peer, t.timeoutLimit, t.timeoutMinimumMs, t.timeoutMaximumMs);
    enet_peer_ping_interval(ev.peer, config_.resend.pingIntervalMs);
    ServerPeer& peer = *sp.release();
    ev.peer->data = &peer;
    ++peerCount_;
    const uint32_t fromHost = ++peersByHost_[peer.host];
    FitPeerRange(static_cast<size_t>(ev.peer - host_->peers));
    if (peerCount_ > config_.maxPeers) {
        Refuse(peer, ErrorCode::ServerFull, fmt::format("server full ({} peers)", config_.maxPeers));
    } else if (fromHost > config_.maxPeersPerAddress) {
        Refuse(peer, ErrorCode::ServerFull, fmt::format("{} connections from this address already", config_.maxPeersPerAddress));
    }
}

void RoomServer::Refuse(ServerPeer& peer, ErrorCode code, const std::string& why) {
    spdlog::info("refusing peer {} ({}): {}", peer.id, peer.address, why);
    ++totals_.peersRefused;
    Queue(peer, MessageBatch::Encode(RejectedMsg{code, Clip(why)}), kChannelReliable);
    FlushPeer(peer);
    enet_peer_disconnect_later(peer.enet, static_cast<uint32_t>(code));
    Forget(peer);
}

void RoomServer::Forget(ServerPeer& peer) {
    if (peer.room != nullptr) LeaveCurrentRoom(peer);
    if (peer.inPacingList) {
        std::erase(pacing_, &peer);
        peer.inPacingList = false;
    }
    peer.paced.clear();
    if (auto it = peersByHost_.find(peer.host); it != peersByHost_.end() && --it->second == 0) peersByHost_.erase(it);
    if (peer.greeted) {
        auto it = probeAddresses_.find(peer.addressKey);
        if (it != probeAddresses_.end() && --it->second == 0) probeAddresses_.erase(it);
    }
    peer.closing = true;
    if (peer.enet != nullptr) peer.enet->data = nullptr;
    peer.enet = nullptr;
    --peerCount_;
    // The flush queue may still point at it: free it after this tick's flush.
    graveyard_.emplace_back(&peer);
}

void RoomServer::Drop(ServerPeer& peer, ErrorCode code, const std::string& why) {
    if (peer.closing) return;
    spdlog::warn("dropping peer {} ({}, actor {}): {}: {}", peer.id, peer.address, peer.actor, ErrorCodeName(code), why);
    ++totals_.peersDropped;
    ENetPeer* enet = peer.enet;
    FlushPeer(peer);  // e.g. the Rejected message
    enet_peer_disconnect_later(enet, static_cast<uint32_t>(code));
    Forget(peer);
}

void RoomServer::SendError(ServerPeer& peer, OpCode request, const OpResult& result) {
    spdlog::debug("peer {} actor {}: {} refused: {}", peer.id, peer.actor, OpCodeName(request), result.message);
    Queue(peer, MessageBatch::Encode(ErrorMsg{request, result.code, Clip(result.message)}), kChannelReliable);
}

void RoomServer::HandlePacket(ServerPeer& peer, uint8_t channel, const uint8_t* data, size_t size) {
    double now = NowSeconds();
    totals_.bytesIn += size;
    peer.lastMessageAt = now;
    if (!peer.byteBudget.Take(static_cast<double>(size), now)) {
        Drop(peer, ErrorCode::Flood, fmt::format("over {} bytes/s", config_.flood.bytesPerSecond));
        return;
    }
    FrameReader frames(data, size, config_.limits.maxMessageBytes);
    Frame f;
    while (frames.Next(f)) {
        ++totals_.messagesIn;
        if (!peer.messageBudget.Take(1, now)) {
            Drop(peer, ErrorCode::Flood, fmt::format("over {} messages/s", config_.flood.messagesPerSecond));
            return;
        }
        if (!HandleFrame(peer, channel, f)) return;
    }
    if (!frames.Ok()) Drop(peer, ErrorCode::Malformed, frames.Error());
}

void RoomServer::HandleHello(ServerPeer& peer, const Frame& f) {
    HelloMsg hello;
    std::string error;
    // The version comes first so that a future protocol gets a clear answer, not "malformed".
    if (f.size >= 2) {
        uint16_t version = static_cast<uint16_t>(f.body[0] | (f.body[1] << 8));
        if (version != kProtocolVersion) {
            Queue(peer, MessageBatch::Encode(RejectedMsg{ErrorCode::ProtocolMismatch,
                                                         fmt::format("server speaks protocol {}, client {}", kProtocolVersion, version)}),
                  kChannelReliable);
            Drop(peer, ErrorCode::ProtocolMismatch, fmt::format("client protocol {}", version));
            return;
        }
    }
    if (!DecodeFrame(f, hello, config_.limits, error) || hello.gameVersion.empty()) {
        if (error.empty()) error = "empty game version";
        Queue(peer, MessageBatch::Encode(RejectedMsg{ErrorCode::BadHandshake, Clip(error)}), kChannelReliable);
        Drop(peer, ErrorCode::BadHandshake, error);
        return;
    }
    peer.greeted = true;
    ++probeAddresses_[peer.addressKey];
    peer.gameVersion = std::move(hello.gameVersion);
    peer.userId = std::move(hello.userId);
    peer.nickname = std::move(hello.nickname);
    spdlog::info("peer {} ({}) hello: game version '{}', nickname '{}'", peer.id, peer.address, peer.gameVersion, peer.nickname);
    Queue(peer, MessageBatch::Encode(WelcomeMsg{kProtocolVersion, NowUs()}), kChannelReliable);
}

std::string RoomServer::NewRoomName() {
    return fmt::format("{:06x}-{}", rng_() & 0xFFFFFF, ++roomCounter_);
}

bool RoomServer::CheckJoiner(ServerPeer& peer, OpCode request, const Table& properties, size_t& bytes) {
    ErrorCode code = ErrorCode::None;
    std::string why;
    bytes = 0;
    if (peer.room != nullptr) {
        code = ErrorCode::AlreadyInRoom;
        why = "already in a room";
    } else if (properties.size() > config_.maxPropertiesPerPlayer) {
        code = ErrorCode::BadArgument;
        why = fmt::format("more than {} player properties", config_.maxPropertiesPerPlayer);
    } else if (bytes = PropertyBytes(properties); bytes > config_.maxPropertyBytesPerPlayer) {
        code = ErrorCode::BadArgument;
        why = fmt::format("player properties of {} bytes, over {}", bytes, config_.maxPropertyBytesPerPlayer);
    }
    if (code == ErrorCode::None) return true;
    Queue(peer, MessageBatch::Encode(JoinFailedMsg{request, code, why}), kChannelReliable);
    return false;
}

Room* RoomServer::FindOpenRoom(const ServerPeer& peer, size_t propertyBytes) {
    for (auto& [key, room] : rooms_) {
        if (room->IsJoinable(peer.gameVersion, propertyBytes)) return room.get();
    }
    return nullptr;
}

void RoomServer::EnterRoom(ServerPeer& peer, Room& room, Table properties, size_t propertyBytes) {
    room.Join(peer, std::move(properties), propertyBytes, NowUs());
    ++playerCount_;
    spdlog::debug("peer {} joined room {} as actor {}", peer.id, room.GetName(), peer.actor);
}

void RoomServer::JoinRandom(ServerPeer& peer, JoinRandomMsg msg) {
    size_t bytes = 0;
    if (!CheckJoiner(peer, OpCode::JoinRandom, msg.playerProperties, bytes)) return;
    if (Room* room = FindOpenRoom(peer, bytes)) {
        EnterRoom(peer, *room, std::move(msg.playerProperties), bytes);
        return;
    }
    Queue(peer, MessageBatch::Encode(JoinFailedMsg{OpCode::JoinRandom, ErrorCode::NoMatchingRoom, "no open room for this game version"}), kChannelReliable);
}

void RoomServer::CreateRoom(ServerPeer& peer, CreateRoomMsg msg, OpCode request) {
    size_t bytes = 0;
    if (!CheckJoiner(peer, request, msg.playerProperties, bytes)) return;
    if (msg.capacity > kMaxPlayersPerRoom) {
        Queue(peer, MessageBatch::Encode(JoinFailedMsg{request, ErrorCode::BadArgument,
                                                       fmt::format("capacity {} over {}", msg.capacity, kMaxPlayersPerRoom)}),
              kChannelReliable);
        return;
    }
    uint8_t capacity = msg.capacity == 0 ? static_cast<uint8_t>(kMaxPlayersPerRoom) : msg.capacity;
    auto room = std::make_unique<Room>(NewRoomName(), peer.gameVersion, capacity, msg.open, msg.visible, config_, static_cast<RoomOutbox&>(*this));
    Room& r = *room;
    rooms_.emplace(roomCounter_, std::move(room));
    spdlog::info("room {} created by peer {} ('{}', capacity {}, game version '{}')", r.GetName(), peer.id, peer.nickname,
                 capacity, peer.gameVersion);
    EnterRoom(peer, r, std::move(msg.playerProperties), bytes);
}

void RoomServer::JoinOrCreate(ServerPeer& peer, JoinOrCreateMsg msg) {
    size_t bytes = 0;
    if (!CheckJoiner(peer, OpCode::JoinOrCreate, msg.playerProperties, bytes)) return;
    if (Room* room = FindOpenRoom(peer, bytes)) {
        EnterRoom(peer, *room, std::move(msg.playerProperties), bytes);
        return;
    }
    CreateRoom(peer, std::move(msg), OpCode::JoinOrCreate);
}

void RoomServer::LeaveCurrentRoom(ServerPeer& peer) {
    Room* room = peer.room;
    // What is still waiting of its snapshot belongs to the room it leaves.
    peer.paced.clear();
    peer.pacedLiveBytes = 0;
    room->Leave(peer);
    --playerCount_;
    if (!room->IsEmpty()) return;
    for (auto it = rooms_.begin(); it != rooms_.end(); ++it) {
        if (it->second.get() == room) {
            spdlog::info("room {} closed (empty)", room->GetName());
            rooms_.erase(it);
            return;
        }
    }
}

void RoomServer::LeaveRoom(ServerPeer& peer) {
    if (peer.room == nullptr) {
        SendError(peer, OpCode::LeaveRoom, OpResult{ErrorCode::NotInRoom, "not in a room"});
        return;
    }
    LeaveCurrentRoom(peer);
    Queue(peer, MessageBatch::Encode(LeftRoomMsg{}), kChannelReliable);
}

bool RoomServer::HandleFrame(ServerPeer& peer, uint8_t channel, const Frame& f) {
    if (!peer.greeted) {
        if (f.op != OpCode::Hello) {
            Drop(peer, ErrorCode::BadHandshake, fmt::format("{} before Hello", static_cast<int>(f.op)));
            return false;
        }
        HandleHello(peer, f);
        return !peer.closing;
    }
    std::string error;
    auto decode = [&](auto& msg) {
        if (DecodeFrame(f, msg, config_.limits, error)) return true;
        Drop(peer, ErrorCode::Malformed, error);
        return false;
    };
    auto inRoom = [&](OpCode op) {
        if (peer.room != nullptr) return true;
        SendError(peer, op, OpResult{ErrorCode::NotInRoom, "not in a room"});
        return false;
    };
    auto reply = [&](OpCode op, const OpResult& result) {
        if (!result.Ok()) SendError(peer, op, result);
    };
    const uint64_t now = NowUs();
    switch (f.op) {
        case OpCode::Hello: Drop(peer, ErrorCode::BadHandshake, "second Hello"); return false;
        case OpCode::JoinRandom: {
            JoinRandomMsg m;
            if (!decode(m)) return false;
            JoinRandom(peer, std::move(m));
            return true;
        }
        case OpCode::CreateRoom: {
            CreateRoomMsg m;
            if (!decode(m)) return false;
            CreateRoom(peer, std::move(m), OpCode::CreateRoom);
            return true;
        }
        case OpCode::JoinOrCreate: {
            JoinOrCreateMsg m;
            if (!decode(m)) return false;
            JoinOrCreate(peer, std::move(m));
            return true;
        }
        case OpCode::LeaveRoom: {
            LeaveRoomMsg m;
            if (!decode(m)) return false;
            LeaveRoom(peer);
            return true;
        }
        case OpCode::SetPlayerProperties: {
            SetPlayerPropertiesMsg m;
            if (!decode(m)) return false;
            if (inRoom(f.op)) reply(f.op, peer.room->SetProperties(peer, m.changes));
            return true;
        }
        case OpCode::SetNickname: {
            SetNicknameMsg m;
            if (!decode(m)) return false;
            peer.nickname = std::move(m.nickname);
            if (peer.room != nullptr) peer.room->SetNickname(peer);
            return true;
        }
        case OpCode::SetRoomFlags: {
            SetRoomFlagsMsg m;
            if (!decode(m)) return false;
            if (inRoom(f.op)) reply(f.op, peer.room->SetFlags(peer, m));
            return true;
        }
        case OpCode::Instantiate: {
            InstantiateMsg m;
            if (!decode(m)) return false;
            if (inRoom(f.op)) reply(f.op, peer.room->Instantiate(peer, std::move(m), now));
            return true;
        }
        case OpCode::Destroy: {
            DestroyMsg m;
            if (!decode(m)) return false;
            if (inRoom(f.op)) reply(f.op, peer.room->Destroy(peer, m.viewId));
            return true;
        }
        case OpCode::RemoteCall: {
            RemoteCallRelay m;
            if (!decode(m)) return false;
            if (inRoom(f.op)) reply(f.op, peer.room->RemoteCall(peer, m, now));
            return true;
        }
        case OpCode::RaiseEvent: {
            RaiseEventMsg m;
            if (!decode(m)) return false;
            if (inRoom(f.op)) reply(f.op, peer.room->RaiseEvent(peer, std::move(m), channel, now));
            return true;
        }
        case OpCode::Stream: {
            StreamRelay m;
            if (!decode(m)) return false;
            // Streams are unreliable and race with ownership changes: a refused one is dropped
            // quietly rather than answered at 20 Hz.
            if (peer.room != nullptr && !peer.room->Stream(peer, m, now)) {
                spdlog::debug("peer {} actor {}: stream for a view it does not control dropped", peer.id, peer.actor);
            }
            return true;
        }
        case OpCode::Ping: {
            PingMsg m;
            if (!decode(m)) return false;
            MessageBatch::EncodeInto(PongMsg{m.clientTimeMs, NowUs()}, scratchFrame_);
            Queue(peer, scratchFrame_, kChannelUnreliable);
            // For peers that read the server's clock over ENet (the game's client uses the
            // more exact ClockProbe): the answer never waits for a batch.
            FlushPeer(peer);
            return true;
        }
        default: Drop(peer, ErrorCode::Malformed, fmt::format("unknown opcode {}", static_cast<int>(f.op))); return false;
    }
}

}  // namespace vx::room
