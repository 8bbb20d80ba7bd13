// The outgoing side of the server: per-peer batches, their holds, and the paced frames of
// joiners' snapshots.
#include "server/room/RoomServer.h"

#include <algorithm>

#include <enet/enet.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace vx::room {

namespace {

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

}  // namespace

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
    // What was queued before goes first, through the same window: a peer that does not
    // acknowledge is never handed more than the window, however often it joins. (ENet walks
    // every command queued for a peer on each send pass, so a long queue costs CPU as well
    // as memory.)
    if (!to.reliable.Empty()) {
        to.paced.push_back({std::make_shared<const std::vector<uint8_t>>(to.reliable.Data()), true});
        to.pacedLiveBytes += to.reliable.Bytes();
        to.reliable.Clear();
    }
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

}  // namespace vx::room
