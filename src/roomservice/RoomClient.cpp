/*
 * Keeps one client's session with a room server over ENet. Service drives it: Pump turns packets
 * into messages in inbox_, Deliver applies them to the room state and calls the listener in
 * arrival order, and Flush sends what the request methods put into the two outgoing batches. A
 * request method therefore reports whether its message was queued, and the server's answer comes
 * back through the inbox. The server's changes to players, views and master apply on delivery, so
 * pausing holds them back while the connection lives on. Clock probes share ENet's socket but go
 * around its protocol.
 */
#include "roomservice/RoomClient.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <enet/enet.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "roomservice/ClockProbe.h"
#include "roomservice/EnetLibrary.h"
#include "roomservice/FrameReader.h"

namespace vx::room {

namespace {

// A sample leaves the window once eight newer ones have arrived, so a single lucky round trip
// cannot fix the clock offset for good.
constexpr size_t kClockWindow = 8;
// Both sizes are compared in SendStream after a message was appended. They trigger an early flush
// and are not hard caps: a packet can exceed them by the message that crossed the line.
constexpr uint32_t kMaxReliablePacketBytes = 32 * 1024;
constexpr uint32_t kMaxUnreliablePacketBytes = 1200;

// Merges the lambdas in Deliver into one visitor. A message type added to the Incoming variant
// without a lambda there fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the braces in Deliver deduce the lambda types, which cannot be written out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Server stamps are in microseconds, while listeners get seconds, the unit of GetRoomTime: 2500000
// becomes 2.5.
double Seconds(uint64_t serverUs) { return static_cast<double>(serverUs) / 1e6; }

// The client whose host is being serviced on this thread, for the intercept hook, which ENet
// calls without a user pointer.
thread_local RoomClient* tPumping = nullptr;

}  // namespace

// ENet calls this for a received datagram before parsing it. Returning 1 marks the datagram as
// consumed, 0 hands it on to ENet. A decoded probe is consumed even when it yields no sample,
// since ENet could make nothing of it.
int RoomClient::InterceptDatagram(_ENetHost* host, _ENetEvent*) {
    RoomClient* self = tPumping;
    ClockProbe probe;
    if (self == nullptr || self->host_ != host || !ClockProbe::Decode(host->receivedData, host->receivedDataLength, probe))
        return 0;  // ENet's own, or junk that ENet drops
    // A reply counts when both address and port match the connected server; one from elsewhere
    // would mix another clock into the samples.
    if (probe.reply && self->peer_ != nullptr && host->receivedAddress.host == self->peer_->address.host &&
        host->receivedAddress.port == self->peer_->address.port) {
        const auto arrived = LastArrival(host->socket, std::chrono::steady_clock::now());
        // Expressed in milliseconds since epoch_, the scale of NowMs, because clientSendMs was
        // stamped with NowMs and the two are subtracted.
        self->AddClockSample(probe, std::chrono::duration<double, std::milli>(arrived - self->epoch_).count());
    }
    return 1;
}

// Takes the server's stamp as made halfway through the round trip. Sent at 1000 ms and answered at
// 1040 ms, the trip is 40 ms; a server stamp of 5000 ms then belongs to local time 1020, and the
// offset is 5000 + 20 - 1040 = 3980 ms.
void RoomClient::AddClockSample(const ClockProbe& probe, double arrivedMs) {
    const double rtt = arrivedMs - probe.clientSendMs;
    if (rtt < 0 || rtt >= 60000) return;  // not an answer to one of ours
    // The sample dropped may be the current best, so the minimum is searched again over the whole
    // window instead of being compared with the last best.
    if (clockSamples_.size() >= kClockWindow) clockSamples_.erase(clockSamples_.begin());
    clockSamples_.push_back({rtt, static_cast<double>(probe.serverArrivalUs) / 1000.0 + rtt / 2 - arrivedMs});
    // The sample with the shortest round trip has the least uncertain offset.
    auto best = std::min_element(clockSamples_.begin(), clockSamples_.end(),
                                 [](const ClockSample& a, const ClockSample& b) { return a.rttMs < b.rttMs; });
    offsetMs_ = best->offsetMs;
    bestRttMs_ = best->rttMs;
}

RoomClient::RoomClient() : epoch_(std::chrono::steady_clock::now()) {}

// Unlike Disconnect, this neither flushes the batches nor queues a note, as nobody is left to
// deliver it. The immediate disconnect is used because the host is destroyed next and could not
// wait for an acknowledgement.
RoomClient::~RoomClient() {
    if (host_ != nullptr) {
        if (peer_ != nullptr && transportUp_) enet_peer_disconnect_now(peer_, 0);
        CloseTransport();
    }
}

double RoomClient::NowMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - epoch_).count();
}

// True means that an attempt has begun. Its outcome arrives through Service, as OnConnected or
// OnConnectFailed. From Acquire on, a failing path has to give the library back: by Release while
// there is no host, through CloseTransport once there is one.
bool RoomClient::Connect(const RoomClientSettings& settings) {
    if (host_ != nullptr) {
        spdlog::warn("room client: Connect while a connection is open");
        return false;
    }
    if (!EnetLibrary::Acquire()) {
        spdlog::error("room client: ENet failed to initialise");
        return false;
    }
    settings_ = settings;
    ENetAddress address{};
    // The name lookup is synchronous, so a slow resolver holds up the caller here.
    if (enet_address_set_host(&address, settings_.host.c_str()) != 0) {
        spdlog::error("room client: cannot resolve room server host '{}'", settings_.host);
        EnetLibrary::Release();
        return false;
    }
    address.port = settings_.port;
    // No bind address makes this a client host with a single peer slot; the two zeros leave the
    // bandwidth unlimited in both directions.
    host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (host_ == nullptr) {
        spdlog::error("room client: cannot open a UDP socket");
        EnetLibrary::Release();
        return false;
    }
    host_->intercept = &RoomClient::InterceptDatagram;
    EnableArrivalStamps(host_->socket);
    peer_ = enet_host_connect(host_, &address, kChannelCount, 0);
    if (peer_ == nullptr) {
        spdlog::error("room client: no ENet peer available");
        CloseTransport();
        return false;
    }
    // enet_host_connect has merely queued the connect command, so timeouts set before the first
    // Pump already govern the connection attempt.
    EnetTimeouts t = DeriveEnetTimeouts(settings_.resend);
    enet_peer_timeout(peer_, t.timeoutLimit, t.timeoutMinimumMs, t.timeoutMaximumMs);
    state_ = State::Connecting;
    transportUp_ = false;
    // The connect timeout runs from here until Welcome arrives, so it covers the Hello exchange as
    // well as ENet's own handshake.
    connectStartedMs_ = NowMs();
    // Old offsets belong to the previous server's clock. Zeroing the ping count also brings back
    // the quick burst in Service.
    clockSamples_.clear();
    pingsSent_ = 0;
    spdlog::info("room client: connecting to {}:{} as '{}' (game version '{}')", settings_.host, settings_.port,
                 settings_.nickname, settings_.gameVersion);
    return true;
}

// Destroying the host frees its peers too, hence peer_ is reset with it. The null check pairs one
// Release with the Acquire in Connect, so a repeated call releases nothing twice. Unsent messages
// are dropped, but the room state stays until the ConnectionNote is delivered, so that the
// listener sees both change together.
void RoomClient::CloseTransport() {
    if (host_ != nullptr) {
        enet_host_destroy(host_);
        host_ = nullptr;
        EnetLibrary::Release();
    }
    peer_ = nullptr;
    transportUp_ = false;
    reliable_.Clear();
    unreliable_.Clear();
}

// The listener is not called from here. The note queues up behind messages already received, and a
// later Service delivers it although the host is gone. Cancelling an attempt that had not finished
// is reported as OnConnectFailed, because wasConnected is false.
void RoomClient::Disconnect() {
    if (host_ == nullptr) return;
    bool wasConnected = state_ == State::Connected;
    if (peer_ != nullptr && transportUp_) {
        // Has to come before the disconnect, which resets the peer and discards what is still
        // queued on it.
        Flush();
        enet_peer_disconnect_now(peer_, 0);
    }
    CloseTransport();
    state_ = State::Disconnected;
    inbox_.push_back(ConnectionNote{false, wasConnected, DisconnectInfo{DisconnectCause::Requested, ErrorCode::None, "disconnected"}});
}

// Ends the session from inside the pump. The first failure wins: a later call finds the state
// Disconnected and adds no second note. host_ and peer_ are null afterwards, so callers must
// return without touching them.
void RoomClient::Fail(DisconnectCause cause, ErrorCode code, std::string message) {
    if (state_ == State::Disconnected) return;
    bool wasConnected = state_ == State::Connected;
    spdlog::warn("room client: {}: {}", wasConnected ? "connection lost" : "connection failed", message);
    // Of the causes, a protocol error is the one where this side tells the server why it goes,
    // with the code as ENet's disconnect data.
    if (peer_ != nullptr && transportUp_ && cause == DisconnectCause::ProtocolError) {
        enet_peer_disconnect_now(peer_, static_cast<uint32_t>(ErrorCode::Malformed));
    }
    CloseTransport();
    state_ = State::Disconnected;
    inbox_.push_back(ConnectionNote{false, wasConnected, DisconnectInfo{cause, code, std::move(message)}});
}

// To be called regularly; it does not wait for the network. Receiving comes first, then delivery,
// then sending, so what a callback requests in reply leaves in the same call.
void RoomClient::Service() {
    if (host_ != nullptr) {
        Pump();
        if (state_ == State::Connecting && NowMs() - connectStartedMs_ > settings_.connectTimeoutSeconds * 1000) {
            Fail(DisconnectCause::ConnectFailed, ErrorCode::None,
                 fmt::format("no answer from {}:{} in {} s", settings_.host, settings_.port, settings_.connectTimeoutSeconds));
        }
    }
    // Deliver what arrived; callbacks may queue operations, which the flush below sends.
    if (!delivering_) {
        // A callback may call Service again. The flag keeps that inner call from delivering later
        // messages in the middle of the current one.
        delivering_ = true;
        // Both conditions are read again for each item: a callback that pauses stops delivery
        // right after itself, and an item added by a callback is still delivered in this loop.
        while (!paused_ && !inbox_.empty()) {
            // Moved out and popped before delivery, since the callback may append to inbox_ while
            // the item is in use.
            Incoming item = std::move(inbox_.front());
            inbox_.pop_front();
            Deliver(item);
        }
        delivering_ = false;
    }
    // A callback may have called Disconnect, so the host is checked a second time.
    if (host_ == nullptr) return;
    if (state_ == State::Connected && NowMs() >= nextPingMs_) {
        // A burst at first so the clock is usable early, then one per interval.
        ++pingsSent_;
        // The counter is already raised, so pings 1 to 4 are followed by a 50 ms wait and the
        // fifth by the normal interval: five probes within about 200 ms if Service runs often
        // enough.
        nextPingMs_ = NowMs() + (pingsSent_ < 5 ? 50.0 : settings_.pingIntervalSeconds * 1000);
        ClockProbe probe;
        probe.clientSendMs = NowMs();
        uint8_t bytes[ClockProbe::kSize];
        probe.Encode(bytes);
        ENetBuffer buffer{bytes, sizeof bytes};  // on Unix ENet lays it out as an iovec
        // Written straight to ENet's socket, so a lost probe is not resent and merely costs one
        // sample. The answer returns on the same socket, where InterceptDatagram picks it out.
        enet_socket_send(host_->socket, &peer_->address, &buffer, 1);
    }
    Flush();
}

void RoomClient::Pump() {
    ENetEvent ev;
    // The previous value is restored at the end, so a pump nested in another client's pump leaves
    // the outer one's hook working.
    RoomClient* outer = std::exchange(tPumping, this);
    int r = enet_host_service(host_, &ev, 0);
    while (r > 0 && host_ != nullptr) {
        HandleEvent(ev);
        // HandleEvent can end in Fail, which destroys the host; servicing it again would use freed
        // memory.
        if (host_ == nullptr) break;
        r = enet_host_service(host_, &ev, 0);
    }
    tPumping = outer;
}

void RoomClient::HandleEvent(ENetEvent& ev) {
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            // Must be set before the Flush below, which does nothing while the transport is down.
            // state_ remains Connecting until the server answers Hello with Welcome.
            transportUp_ = true;
            enet_peer_ping_interval(peer_, settings_.resend.pingIntervalMs);
            HelloMsg hello;
            hello.gameVersion = settings_.gameVersion;
            hello.userId = settings_.userId;
            hello.nickname = settings_.nickname;
            reliable_.Add(hello);
            Flush();
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
            HandlePacket(ev.packet->data, ev.packet->dataLength);
            // A received packet belongs to the receiver and is not freed with the host, so it is
            // destroyed here even if HandlePacket has closed the connection.
            enet_packet_destroy(ev.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT: {
            // The disconnect data is a raw number from the other end. One outside the known codes
            // becomes None and is then reported as a timeout, unless the transport was not up yet.
            ErrorCode code = ev.data < kErrorCodeCount ? static_cast<ErrorCode>(ev.data) : ErrorCode::None;
            if (state_ == State::Connecting && !transportUp_) {
                Fail(DisconnectCause::ConnectFailed, ErrorCode::None, fmt::format("cannot reach {}:{}", settings_.host, settings_.port));
            } else if (code == ErrorCode::None) {
                Fail(DisconnectCause::Timeout, ErrorCode::None, "the room server stopped answering");
            } else {
                Fail(state_ == State::Connecting ? DisconnectCause::Rejected : DisconnectCause::ServerClosed, code,
                     fmt::format("server closed the connection: {}", ErrorCodeName(code)));
            }
            break;
        }
        case ENET_EVENT_TYPE_NONE: break;
    }
}

// Works through the frames of one packet in order. The first bad frame ends the connection, but
// messages queued before it stay in inbox_ and reach the listener ahead of the disconnect note.
void RoomClient::HandlePacket(const uint8_t* data, size_t size) {
    FrameReader frames(data, size, settings_.limits.maxMessageBytes);
    Frame f;
    std::string error;
    // The empty message passed in serves to select the type to decode. On failure nothing is
    // queued and error holds the text for Fail.
    auto queue = [&](auto msg) {
        if (!DecodeFrame(f, msg, settings_.limits, error)) return false;
        inbox_.push_back(std::move(msg));
        return true;
    };
    while (frames.Next(f)) {
        bool ok = true;
        switch (f.op) {
            case OpCode::Welcome: {
                WelcomeMsg m;
                ok = DecodeFrame(f, m, settings_.limits, error);
                // A further Welcome on an established connection is decoded and then has no
                // effect, so OnConnected is not repeated.
                if (ok && state_ == State::Connecting) {
                    state_ = State::Connected;
                    // Zero is in the past for NowMs, so the first clock probe goes out in the same
                    // Service call unless a callback disconnects first.
                    nextPingMs_ = 0;
                    inbox_.push_back(ConnectionNote{true, false, {}});
                }
                break;
            }
            case OpCode::Rejected: {
                RejectedMsg m;
                if (DecodeFrame(f, m, settings_.limits, error)) {
                    Fail(DisconnectCause::Rejected, m.code, fmt::format("server refused the handshake: {}", m.message));
                    // Fail has closed the transport, so the remaining frames of this packet are
                    // skipped.
                    return;
                }
                ok = false;
                break;
            }
            case OpCode::Pong: {
                PongMsg m;
                // The answer to an ENet ping, which this client never sends (its clock uses
                // ClockProbe): checked like any frame, then ignored, since its server stamp is
                // the time the server got round to reading the ping.
                ok = DecodeFrame(f, m, settings_.limits, error);
                break;
            }
            // From here on messages are only queued. Deliver changes the room state later, so the
            // listener finds the state that belongs to its message even after a pause.
            case OpCode::JoinedRoom: ok = queue(JoinedRoomMsg{}); break;
            case OpCode::JoinFailed: ok = queue(JoinFailedMsg{}); break;
            case OpCode::LeftRoom: ok = queue(LeftRoomMsg{}); break;
            case OpCode::PlayerJoined: ok = queue(PlayerJoinedMsg{}); break;
            case OpCode::PlayerLeft: ok = queue(PlayerLeftMsg{}); break;
            case OpCode::PlayerProperties: ok = queue(PlayerPropertiesMsg{}); break;
            case OpCode::PlayerNickname: ok = queue(PlayerNicknameMsg{}); break;
            case OpCode::RoomFlags: ok = queue(RoomFlagsMsg{}); break;
            case OpCode::MasterChanged: ok = queue(MasterChangedMsg{}); break;
            case OpCode::Instantiated: ok = queue(InstantiatedMsg{}); break;
            case OpCode::Destroyed: ok = queue(DestroyedMsg{}); break;
            case OpCode::RemoteCallDelivered: ok = queue(RemoteCallDeliveredMsg{}); break;
            case OpCode::EventDelivered: ok = queue(EventDeliveredMsg{}); break;
            case OpCode::StreamDelivered: ok = queue(StreamDeliveredMsg{}); break;
            case OpCode::Error: ok = queue(ErrorMsg{}); break;
            default:
                ok = false;
                error = fmt::format("unexpected opcode {} from the server", static_cast<int>(f.op));
                break;
        }
        if (!ok) {
            Fail(DisconnectCause::ProtocolError, ErrorCode::Malformed, error);
            return;
        }
    }
    // The loop ends both at the end of the data and at a frame that cannot be read; Ok tells the
    // two apart.
    if (!frames.Ok()) Fail(DisconnectCause::ProtocolError, ErrorCode::Malformed, frames.Error());
}

// Before the transport is up this returns early and leaves the batches intact. Each non-empty
// batch becomes one packet on its own channel.
void RoomClient::Flush() {
    if (peer_ == nullptr || !transportUp_) return;
    if (!reliable_.Empty()) KeepResendFloor(peer_, settings_.resend);
    auto send = [&](MessageBatch& batch, uint8_t channel, uint32_t flags) {
        if (batch.Empty()) return;
        std::vector<uint8_t> bytes = batch.Take();
        // ENet copies the bytes here, as no flag asks it not to, so the vector may go out of
        // scope.
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        // ENet takes over the packet when the send succeeds; after a refusal it still belongs to
        // us and would leak.
        if (packet != nullptr && enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
    };
    send(reliable_, kChannelReliable, ENET_PACKET_FLAG_RELIABLE);
    // Without this flag ENet would send an unreliable packet larger than the MTU as reliable
    // fragments.
    send(unreliable_, kChannelUnreliable, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    // Sends without receiving or dispatching events, so Flush can run inside HandleEvent or a
    // callback without starting another round of messages.
    enet_host_flush(host_);
}

// pendingProperties_ is left alone, so the player's properties go along with the next join
// request.
void RoomClient::ClearRoom() {
    inRoom_ = false;
    roomName_.clear();
    actor_ = 0;
    master_ = 0;
    players_.clear();
    views_.clear();
}

// The first id names the whole object. Ids 7, 8 and 9 get three records with objectId 7, and
// RemoveObject(7) later drops them together.
void RoomClient::AddViews(const std::vector<int32_t>& ids, int32_t owner) {
    if (ids.empty()) return;
    for (int32_t id : ids) views_[id] = ViewRecord{ids.front(), owner};
}

void RoomClient::RemoveObject(int32_t objectId) {
    std::erase_if(views_, [objectId](const auto& kv) { return kv.second.objectId == objectId; });
}

// Handlers update the room state before calling the listener, so queries made in a callback see
// the new state. With no listener set, the base class takes the calls and the state is still
// maintained.
void RoomClient::Deliver(Incoming& item) {
    RoomClientListener* l = listener_;
    RoomClientListener none;
    if (l == nullptr) l = &none;
    std::visit(Overloaded{
                   [&](ConnectionNote& n) {
                       if (n.connected) {
                           l->OnConnected();
                           return;
                       }
                       ClearRoom();
                       if (n.wasConnected) {
                           l->OnDisconnected(n.info);
                       } else {
                           l->OnConnectFailed(n.info);
                       }
                   },
                   [&](JoinedRoomMsg& m) {
                       ClearRoom();
                       inRoom_ = true;
                       roomName_ = m.roomName;
                       capacity_ = m.capacity;
                       open_ = m.open;
                       actor_ = m.actor;
                       master_ = m.master;
                       // View numbering restarts with each joined room. Number 0 is left out, so
                       // an actor's first id is its base plus 1.
                       nextViewSeq_ = 1;
                       for (PlayerInfo& p : m.players) players_[p.actor] = RoomPlayer{p.actor, p.nickname, std::move(p.properties)};
                       spdlog::info("room client: joined room {} as actor {} ({} players, master {})", roomName_, actor_,
                                    players_.size(), master_);
                       l->OnJoinedRoom();
                   },
                   [&](JoinFailedMsg& m) {
                       // A failed join-or-create also lands in the else branch; creating alone has
                       // a callback of its own.
                       if (m.request == OpCode::CreateRoom) {
                           l->OnCreateRoomFailed(m.code, m.message);
                       } else {
                           l->OnJoinRandomFailed(m.code, m.message);
                       }
                   },
                   [&](LeftRoomMsg&) {
                       ClearRoom();
                       l->OnLeftRoom();
                   },
                   [&](PlayerJoinedMsg& m) {
                       RoomPlayer& p = players_[m.player.actor];
                       p = RoomPlayer{m.player.actor, m.player.nickname, std::move(m.player.properties)};
                       l->OnPlayerEntered(p);
                   },
                   [&](PlayerLeftMsg& m) {
                       auto it = players_.find(m.actor);
                       if (it == players_.end()) return;
                       // Taken out of the map before the callback, so the listener gets the full
                       // record of a player whom FindPlayer no longer finds.
                       RoomPlayer gone = std::move(it->second);
                       players_.erase(it);
                       l->OnPlayerLeft(gone);
                   },
                   [&](PlayerPropertiesMsg& m) {
                       auto it = players_.find(m.actor);
                       if (it == players_.end()) return;
                       for (const auto& [k, v] : m.changes) {
                           // Null means "remove this key". With changes {a: null, b: 3}, a
                           // disappears and b becomes 3; the listener receives the changes with
                           // the null included.
                           if (v.IsNull()) {
                               it->second.properties.erase(k);
                           } else {
                               it->second.properties[k] = v;
                           }
                       }
                       l->OnPlayerPropertiesChanged(it->second, m.changes);
                   },
                   [&](PlayerNicknameMsg& m) {
                       auto it = players_.find(m.actor);
                       if (it == players_.end()) return;
                       it->second.nickname = m.nickname;
                       l->OnPlayerNicknameChanged(it->second);
                   },
                   [&](RoomFlagsMsg& m) {
                       open_ = m.open;
                       l->OnRoomFlagsChanged(m.open, m.visible);
                   },
                   [&](MasterChangedMsg& m) {
                       master_ = m.master;
                       l->OnMasterChanged(m.master);
                   },
                   [&](InstantiatedMsg& m) {
                       // Has to run before the next statement, which moves viewIds away. Records
                       // that Instantiate already made for these ids are overwritten.
                       AddViews(m.object.viewIds, m.owner);
                       InstantiateInfo info{std::move(m.object.templateName), m.object.position, m.object.rotation,
                                            m.object.group, std::move(m.object.viewIds), std::move(m.object.data),
                                            m.owner, m.creator, Seconds(m.serverTimeUs)};
                       l->OnInstantiate(info);
                   },
                   [&](DestroyedMsg& m) {
                       RemoveObject(m.viewId);
                       l->OnDestroy(m.viewId, m.byActor);
                   },
                   [&](RemoteCallDeliveredMsg& m) {
                       RemoteCallInfo info{m.viewId, std::move(m.method), std::move(m.args), m.sender, Seconds(m.serverTimeUs)};
                       l->OnRemoteCall(info);
                   },
                   [&](EventDeliveredMsg& m) {
                       RoomEventInfo info{m.code, std::move(m.payload), m.sender, Seconds(m.serverTimeUs)};
                       l->OnEvent(info);
                   },
                   [&](StreamDeliveredMsg& m) {
                       StreamInfo info{m.viewId, m.sender, std::move(m.data), Seconds(m.serverTimeUs)};
                       l->OnStream(info);
                   },
                   [&](ErrorMsg& m) {
                       // The game-facing layer logs it (NetworkSystem::OnError); bare clients see it here.
                       spdlog::debug("room client: server refused {}: {} ({})", OpCodeName(m.request), m.message, ErrorCodeName(m.code));
                       l->OnError(m.request, m.code, m.message);
                   },
                   [&](LocalCall& c) { l->OnRemoteCall(c.info); },
               },
               item);
}

bool RoomClient::JoinRandomRoom() {
    if (!IsConnected() || inRoom_) return false;
    // Each of the three ways into a room carries the pending properties, so values set beforehand
    // are part of the join itself.
    reliable_.Add(JoinRandomMsg{pendingProperties_});
    return true;
}

bool RoomClient::CreateRoom(const RoomOptions& options) {
    if (!IsConnected() || inRoom_) return false;
    reliable_.Add(CreateRoomMsg{options.capacity, options.open, options.visible, pendingProperties_});
    return true;
}

bool RoomClient::JoinOrCreateRoom(const RoomOptions& options) {
    if (!IsConnected() || inRoom_) return false;
    JoinOrCreateMsg m;
    m.capacity = options.capacity;
    m.open = options.open;
    m.visible = options.visible;
    m.playerProperties = pendingProperties_;
    reliable_.Add(m);
    return true;
}

// The client counts as being in the room until the server's LeftRoom is delivered; ClearRoom runs
// then, not here.
bool RoomClient::LeaveRoom() {
    if (!IsConnected() || !inRoom_) return false;
    reliable_.Add(LeaveRoomMsg{});
    return true;
}

// open_ is not touched here; it follows when the server's RoomFlags message is delivered.
bool RoomClient::SetRoomFlags(bool open, bool visible) {
    if (!IsConnected() || !IsMaster()) return false;
    reliable_.Add(SetRoomFlagsMsg{open, visible});
    return true;
}

void RoomClient::SetNickname(const std::string& nickname) {
    // Stored even when not connected: a name set before ENet's connect event still goes out with
    // Hello.
    settings_.nickname = nickname.substr(0, kMaxNicknameBytes);
    if (IsConnected()) reliable_.Add(SetNicknameMsg{settings_.nickname});
}

// Merges the changes into the set sent with join requests. In a room the same changes, nulls
// included, are also sent to the server, while our own entry in players_ waits for its message.
void RoomClient::SetLocalPlayerProperties(const Table& changes) {
    for (const auto& [k, v] : changes) {
        if (v.IsNull()) {
            pendingProperties_.erase(k);
        } else {
            pendingProperties_[k] = v;
        }
    }
    if (IsConnected() && inRoom_) reliable_.Add(SetPlayerPropertiesMsg{changes});
}

const RoomPlayer* RoomClient::FindPlayer(int32_t actor) const {
    auto it = players_.find(actor);
    return it == players_.end() ? nullptr : &it->second;
}

// Chooses the view ids locally and returns them at once, without waiting for the server. An empty
// result means that nothing was sent.
std::vector<int32_t> RoomClient::Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                             const Value& data, uint32_t viewCount, bool roomOwned, uint8_t group) {
    if (!IsConnected() || !inRoom_ || viewCount == 0 || viewCount > kMaxViewsPerObject) return {};
    if (roomOwned && !IsMaster()) {
        spdlog::warn("room client: only the master creates room objects ({})", templateName);
        return {};
    }
    std::vector<int32_t> ids;
    const int32_t base = actor_ * kViewIdsPerActor;
    // The number stays below kViewIdsPerActor, so ids cannot run into the next actor's block. If
    // the block were 1000 wide, actor 3 would use 3001 to 3999. Ids with a record are skipped, and
    // used numbers do not come back while in this room.
    while (ids.size() < viewCount && nextViewSeq_ < kViewIdsPerActor) {
        int32_t id = base + nextViewSeq_++;
        if (!views_.contains(id)) ids.push_back(id);
    }
    if (ids.size() < viewCount) {
        spdlog::error("room client: actor {} has used up its view ids", actor_);
        return {};
    }
    // Recorded before the server knows of the object, so SendStream and Destroy accept the new ids
    // right away.
    AddViews(ids, roomOwned ? kRoomOwner : actor_);
    InstantiateMsg m;
    m.templateName = templateName;
    m.position = position;
    m.rotation = rotation;
    m.group = group;
    m.roomOwned = roomOwned;
    m.viewIds = ids;
    m.data = data;
    reliable_.Add(m);
    return ids;
}

// Accepts any view id of the object and removes its sibling views as well. An id without a record
// can still pass IsMine, in which case just the message is sent.
bool RoomClient::Destroy(int32_t viewId) {
    if (!IsConnected() || !inRoom_ || !IsMine(viewId)) return false;
    auto it = views_.find(viewId);
    if (it != views_.end()) RemoveObject(it->second.objectId);
    reliable_.Add(DestroyMsg{viewId});
    return true;
}

int32_t RoomClient::GetViewOwner(int32_t viewId) const {
    auto it = views_.find(viewId);
    if (it != views_.end()) return it->second.owner;
    // Ids below the first actor's block count as room-owned even without a record. Otherwise -1
    // stands for an unknown owner.
    if (viewId > 0 && viewId < kViewIdsPerActor) return kRoomOwner;
    return -1;
}

bool RoomClient::IsMine(int32_t viewId) const {
    // Outside a room actor_ and master_ are both 0, so without this check room-owned ids would
    // count as ours.
    if (!inRoom_) return false;
    int32_t owner = GetViewOwner(viewId);
    return owner == actor_ || (owner == kRoomOwner && actor_ == master_);
}

// Keeps local calls in order with received messages: while some are waiting, the call queues
// behind them. During a delivery it runs immediately, inside the caller's RemoteCall.
void RoomClient::RunLocal(RemoteCallInfo info) {
    if (paused_ || (!inbox_.empty() && !delivering_)) {
        inbox_.push_back(LocalCall{std::move(info)});
    } else if (listener_ != nullptr) {
        listener_->OnRemoteCall(info);
    }
}

bool RoomClient::RemoteCall(int32_t viewId, const std::string& method, RpcTarget target, const Array& args, int32_t targetActor) {
    if (!IsConnected() || !inRoom_ || method.empty()) return false;
    auto local = [&] { RunLocal(RemoteCallInfo{viewId, method, args, actor_, GetRoomTime()}); };
    // A call aimed at ourselves skips the server and runs locally, stamped with our actor number
    // and the current room time.
    if ((target == RpcTarget::Player && targetActor == actor_) || (target == RpcTarget::MasterClient && IsMaster())) {
        local();
        return true;
    }
    reliable_.Add(RemoteCallMsg{viewId, method, target, targetActor, args});
    // Runs after the message was queued, so whatever the handler sends in turn follows this call
    // in the reliable batch.
    if (target == RpcTarget::All || target == RpcTarget::AllBuffered) local();
    return true;
}

// The two batches travel on separate channels, so a reliable and an unreliable event may arrive in
// a different order than they were raised.
bool RoomClient::RaiseEvent(uint8_t code, const Value& payload, const RaiseEventOptions& options) {
    if (!IsConnected() || !inRoom_) return false;
    RaiseEventMsg m{code, options.receivers, options.caching, payload};
    if (options.reliable) {
        reliable_.Add(m);
    } else {
        unreliable_.Add(m);
    }
    return true;
}

bool RoomClient::SendStream(int32_t viewId, const Array& data) {
    if (!IsConnected() || !IsMine(viewId)) return false;
    unreliable_.Add(StreamMsg{viewId, data});
    // If 1150 bytes are waiting and 100 are added, 1250 exceeds 1200 and both batches go out now;
    // otherwise they wait for the flush in Service.
    if (unreliable_.Bytes() > kMaxUnreliablePacketBytes || reliable_.Bytes() > kMaxReliablePacketBytes) Flush();
    return true;
}

// The totals belong to the current host, so they restart with a new connection and are zero
// without one. Outgoing clock probes bypass ENet's counters.
RoomClient::TransportStats RoomClient::GetTransportStats() const {
    TransportStats t;
    if (host_ != nullptr) {
        t.bytesSent = host_->totalSentData;
        t.bytesReceived = host_->totalReceivedData;
        t.packetsSent = host_->totalSentPackets;
        t.packetsReceived = host_->totalReceivedPackets;
    }
    // Unsigned subtraction survives the wrap: with the clock at 5 and the last receive at
    // 4294967290, the silence is 11 ms.
    if (peer_ != nullptr && transportUp_) {
        // ENet keeps times as wrapping 32-bit milliseconds.
        t.silentMs = enet_time_get() - peer_->lastReceiveTime;
        // Adds reliable commands awaiting acknowledgement to those not yet sent. Each size is
        // counted by walking the list.
        t.waitingCommands = static_cast<uint32_t>(enet_list_size(&peer_->sentReliableCommands) +
                                                  enet_list_size(&peer_->outgoingCommands));
    }
    return t;
}

// Gives the server's clock in seconds, or 0 before the first sample: local 1060 ms with offset
// 3980 ms is 5.04. When a better sample lowers the offset, the maximum holds the time still
// instead of letting it run backwards.
double RoomClient::GetRoomTime() const {
    if (clockSamples_.empty()) return 0;
    double t = (NowMs() + offsetMs_) / 1000.0;
    lastRoomTime_ = std::max(lastRoomTime_, t);
    return lastRoomTime_;
}

// Puts the clients of a room on one shared grid of send times, shifted by a hash of the room name.
// With interval 0.1, a phase of 0.025 and after = 1.0, k is floor(9.75) + 1 = 10 and the tick is
// 1.025.
double RoomClient::NextSendTick(double interval, double after) const {
    // Written as a negation so that a NaN interval is caught along with zero and negative ones.
    if (!inRoom_ || !(interval > 0)) return after + interval;
    // FNV-1a of the room name: stable across clients and runs, and spread enough over rooms.
    uint32_t h = 2166136261u;
    for (unsigned char ch : roomName_) h = (h ^ ch) * 16777619u;
    const double phase = static_cast<double>(h % 1024u) / 1024.0 * interval;
    const double k = std::floor((after - phase) / interval) + 1;
    const double tick = phase + k * interval;
    return tick > after ? tick : tick + interval;  // rounding must not give the same tick twice
}

}  // namespace vx::room
