// The server's peers: connection, refusal, handshake, dropping, and the dispatch of each
// frame a peer sends.
#include "server/room/RoomServer.h"

#include <cstring>

#include <enet/enet.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "roomservice/FrameReader.h"

namespace vx::room {

namespace {

// The IP is printed numerically without a name lookup, and 64 bytes leave ample room for an IPv4
// text of at most 15 characters. If ENet reports failure, a question mark stands in, giving for
// example "?:5055".
std::string AddressText(const ENetAddress& a) {
    char ip[64] = {0};
    if (enet_address_get_host_ip(&a, ip, sizeof ip) != 0) std::strcpy(ip, "?");
    return fmt::format("{}:{}", ip, a.port);
}

// Bounds the reason texts that go out in Rejected and Error messages. The limit counts bytes, and
// the log lines of the callers keep the full text.
std::string Clip(std::string s) {
    if (s.size() > kMaxMessageTextBytes) s.resize(kMaxMessageTextBytes);
    return s;
}

}  // namespace

// Builds the server's record of a new connection and links it to the ENet peer. Limits are checked
// last, after the newcomer has been counted, because Refuse ends in Forget, which takes back
// exactly these counts.
void RoomServer::HandleConnect(ENetEvent& ev) {
    auto sp = std::make_unique<ServerPeer>();
    sp->enet = ev.peer;
    sp->id = nextPeerId_++;
    sp->address = AddressText(ev.peer->address);
    sp->addressKey = AddressKeyOf(ev.peer->address.host, ev.peer->address.port);
    // The address without its port, so connections from several ports of one machine share a count
    // in peersByHost_; addressKey above includes the port.
    sp->host = ev.peer->address.host;
    double now = NowSeconds();
    sp->connectedAt = now;
    // The idle time runs from the connection until the first packet arrives.
    sp->lastMessageAt = now;
    sp->messageBudget = TokenBucket(config_.flood.messagesPerSecond, config_.flood.burstMessages, now);
    sp->byteBudget = TokenBucket(config_.flood.bytesPerSecond, config_.flood.burstBytes, now);
    sp->joinBudget = TokenBucket(config_.flood.joinsPerSecond, config_.flood.burstJoins, now);
    EnetTimeouts t = DeriveEnetTimeouts(config_.resend);
    enet_peer_timeout(ev.peer, t.timeoutLimit, t.timeoutMinimumMs, t.timeoutMaximumMs);
    enet_peer_ping_interval(ev.peer, config_.resend.pingIntervalMs);
    // From here no smart pointer owns the record: it is reached through the ENet peer's data field
    // until Forget hands it to graveyard_. A path that ended the connection without Forget would
    // leak it and leave the counts too high.
    ServerPeer& peer = *sp.release();
    ev.peer->data = &peer;
    ++peerCount_;
    const uint32_t fromHost = ++peersByHost_[peer.host];
    // The slot index is the peer's distance from the start of ENet's peer array.
    FitPeerRange(static_cast<size_t>(ev.peer - host_->peers));
    // The count includes the newcomer, so with maxPeers at 4000 the 4001st connection is refused,
    // and with 64 per address the 65th. The two tests must exclude each other, since a second
    // Refuse would forget the same peer twice.
    if (peerCount_ > config_.maxPeers) {
        Refuse(peer, ErrorCode::ServerFull, fmt::format("server full ({} peers)", config_.maxPeers));
    } else if (fromHost > config_.maxPeersPerAddress) {
        Refuse(peer, ErrorCode::ServerFull, fmt::format("{} connections from this address already", config_.maxPeersPerAddress));
    }
}

// The order matters: Queue ignores a closing peer and Forget clears the ENet pointer, so the
// message must be queued and flushed first. The delayed disconnect lets ENet deliver what it has
// been handed before it closes the connection. Refusals are counted apart from drops.
void RoomServer::Refuse(ServerPeer& peer, ErrorCode code, const std::string& why) {
    spdlog::info("refusing peer {} ({}): {}", peer.id, peer.address, why);
    ++totals_.peersRefused;
    Queue(peer, MessageBatch::Encode(RejectedMsg{code, Clip(why)}), kChannelReliable);
    FlushPeer(peer);
    enet_peer_disconnect_later(peer.enet, static_cast<uint32_t>(code));
    Forget(peer);
}

// Undoes everything that HandleConnect and HandleHello registered, then marks the record as
// closing. It must run once per peer, because a second run would lower the counts again and give
// graveyard_ a second owner of the same object. The record stays readable for a while, so callers
// may still test closing afterwards.
void RoomServer::Forget(ServerPeer& peer) {
    // Done while the peer is not yet closing and still has its ENet pointer, so the departure
    // works on an intact record.
    if (peer.room != nullptr) LeaveCurrentRoom(peer);
    if (peer.inPacingList) {
        std::erase(pacing_, &peer);
        peer.inPacingList = false;
    }
    // Only frames not yet handed to ENet are discarded. Packets already sent keep the window alive
    // through their ticket's shared pointer, so their free callback stays valid after this record
    // is gone.
    peer.paced.clear();
    // An entry is erased when its count reaches zero, so the map holds only addresses with live
    // connections.
    if (auto it = peersByHost_.find(peer.host); it != peersByHost_.end() && --it->second == 0) peersByHost_.erase(it);
    // Only a completed Hello added to this count, so a peer that was refused or failed its
    // handshake must not lower it.
    if (peer.greeted) {
        auto it = probeAddresses_.find(peer.addressKey);
        if (it != probeAddresses_.end() && --it->second == 0) probeAddresses_.erase(it);
    }
    peer.closing = true;
    // The ENet slot lives on while the delayed disconnect finishes, so it must not keep a pointer
    // to a record about to be freed.
    if (peer.enet != nullptr) peer.enet->data = nullptr;
    peer.enet = nullptr;
    --peerCount_;
    // The flush queue may still point at it: free it after this tick's flush.
    graveyard_.emplace_back(&peer);
}

// Harmless to repeat, since a closing peer returns at once. Batches still on hold go out now,
// whatever their due time, but paced snapshot frames still waiting are discarded by Forget. It
// must not be called from inside a room's loops, because Forget makes the peer leave its room.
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

// Charges the whole packet to the byte budget before parsing, then charges each frame to the
// message budget before handling it. Frames ahead of a bad or excess one have already taken effect
// when the peer is dropped.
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
        // All frames of a packet share one timestamp, so nothing refills between them: with a full
        // bucket of 1200, a packet of 1201 small frames is dropped at the last one.
        if (!peer.messageBudget.Take(1, now)) {
            Drop(peer, ErrorCode::Flood, fmt::format("over {} messages/s", config_.flood.messagesPerSecond));
            return;
        }
        if (!HandleFrame(peer, channel, f)) return;
    }
    // Next also returns false at the normal end of the packet; Ok tells that apart from a broken
    // frame.
    if (!frames.Ok()) Drop(peer, ErrorCode::Malformed, frames.Error());
}

void RoomServer::HandleHello(ServerPeer& peer, const Frame& f) {
    HelloMsg hello;
    std::string error;
    // The version comes first so that a future protocol gets a clear answer, not "malformed".
    if (f.size >= 2) {
        // Low byte first: body bytes 2 and 1 give 2 + 1 * 256 = 258. A body shorter than two bytes
        // skips this check and goes straight to DecodeFrame.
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
        // The text is still empty when decoding succeeded and only the game version was missing.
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

// Until the handshake is done, only Hello is accepted. After it, an undecodable message drops the
// peer, while an operation refused by the rules still returns true, so the rest of the packet is
// handled.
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
    // Tested before each use of peer.room below, which is null in the lobby. Failing it costs the
    // peer an Error reply, not its connection.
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
        // Accepting another Hello would raise the probe address count twice, while Forget lowers
        // it once.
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
            // Kept on the peer even in the lobby; a room is told only if there is one.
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
            // While a snapshot is waiting, Queue discards unreliable frames, so a Ping gets no
            // answer then.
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
