/*
 * Keeps one room's players, master, networked objects and a cache of encoded messages that is
 * replayed to late joiners. A peer's request is checked against this state, then changes it and
 * queues frames through the outbox; a refusal comes back as an OpResult. Leaves are worked off in
 * slices, and until a leaver's cache pass ends departed_ makes ResolveView and LeftBehind treat
 * its things as gone. objects_, objectIds_ and viewToObject_ must change together, and so must
 * cache_ and its counters. WorkOffLeaves has to run every turn, since it alone renews the budget
 * for that work.
 */
#include "server/room/Room.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "roomservice/WireWriter.h"
#include "server/room/RoomServerConfig.h"

namespace vx::room {

namespace {

OpResult Fail(ErrorCode code, std::string message) { return OpResult{code, std::move(message)}; }

PlayerInfo InfoOf(const ServerPeer& p) { return PlayerInfo{p.actor, p.nickname, p.properties}; }

SharedFrame Share(std::vector<uint8_t> frame) { return std::make_shared<const std::vector<uint8_t>>(std::move(frame)); }

// The encoded size of one property, without the table's count prefix: key "hp" with an Int32 is (1
// + 1 + 2) + 5 = 9.
size_t EntryBytes(const TableKey& k, const Value& v) { return WireWriter::KeySize(k) + WireWriter::TypedSize(v); }

}  // namespace

size_t PropertyBytes(const Table& properties) {
    size_t n = 0;
    for (const auto& [k, v] : properties) {
        // A Null value means the property is absent, as in Join and SetProperties, so it costs
        // nothing.
        if (!v.IsNull()) n += EntryBytes(k, v);
    }
    return n;
}

Room::Room(std::string name, std::string gameVersion, uint8_t capacity, bool open, bool visible,
           const RoomServerConfig& config, RoomOutbox& outbox)
    : name_(std::move(name)),
      gameVersion_(std::move(gameVersion)),
      capacity_(capacity),
      open_(open),
      visible_(visible),
      config_(config),
      outbox_(outbox) {}

// Join repeats none of these checks, so this must pass first. Actor numbers only count up, so a
// room can run out of them while it still has free places.
bool Room::IsJoinable(const std::string& gameVersion, size_t propertyBytes) const {
    return open_ && visible_ && gameVersion == gameVersion_ && players_.size() < capacity_ &&
           nextActor_ <= kMaxActorNumber && propertyBytes_ + propertyBytes <= config_.maxPropertyBytesPerRoom;
}

void Room::Send(int32_t actor, std::span<const uint8_t> frame, uint8_t channel) {
    auto it = players_.find(actor);
    // An actor who is not in the room is ignored, which also covers a master_ of 0.
    if (it != players_.end()) outbox_.Queue(*it->second, frame, channel);
}

void Room::SendAll(std::span<const uint8_t> frame, int32_t except, uint8_t channel) {
    for (auto& [actor, peer] : players_) {
        // An `except` of 0 leaves nobody out, because 0 stands for no actor.
        if (actor != except) outbox_.Queue(*peer, frame, channel);
    }
}

// Tells when a round is complete: every other player has been heard since the last complete round
// and within the window. With a window of 100 and the last round at 1000, a call at 1050 needs the
// others after 1000; a call at 1200 needs them after 1100.
bool Room::NoteHeard(ServerPeer& peer, uint64_t nowUs, uint64_t windowUs) {
    peer.heardAtUs = nowUs;
    // The comparison keeps the unsigned subtraction from wrapping when the clock is still below
    // the window.
    const uint64_t since = nowUs > windowUs ? std::max(lastCompleteUs_, nowUs - windowUs) : lastCompleteUs_;
    for (const auto& [actor, p] : players_) {
        // The caller is exempt because it was heard just now; with a window of 0 its own time
        // would equal `since` and fail.
        if (p->heardAtUs <= since && p != &peer) return false;
    }
    // A second call with the same timestamp cannot complete another round, even when the peer is
    // alone in the room.
    if (peer.heardAtUs <= lastCompleteUs_) return false;
    lastCompleteUs_ = nowUs;
    return true;
}

// `propertyBytes` must equal PropertyBytes(properties). SetProperties and Leave later subtract
// from these totals, so a different figure would make the room's total drift.
void Room::Join(ServerPeer& peer, Table properties, size_t propertyBytes, uint64_t nowUs) {
    peer.room = this;
    peer.actor = nextActor_++;
    peer.properties.clear();
    for (auto& [k, v] : properties) {
        if (!v.IsNull()) peer.properties.emplace(k, std::move(v));
    }
    peer.propertyBytes = propertyBytes;
    propertyBytes_ += propertyBytes;
    // Registered before the reply is built, so the joiner finds itself in its own player list.
    players_[peer.actor] = &peer;
    // Zero means that there is no master: the first player to enter an empty room takes the role.
    if (master_ == 0) master_ = peer.actor;

    JoinedRoomMsg joined;
    joined.roomName = name_;
    joined.actor = peer.actor;
    joined.master = master_;
    joined.capacity = capacity_;
    joined.open = open_;
    joined.visible = visible_;
    joined.serverTimeUs = nowUs;
    for (auto& [actor, p] : players_) joined.players.push_back(InfoOf(*p));
    // The snapshot shares the cache's frames: a joiner costs the server a pointer per entry,
    // and its pace, not a copy of the cache.
    std::vector<SharedFrame> snapshot;
    snapshot.reserve(1 + CacheSize());
    // The join reply goes first, so the newcomer knows its actor number and the players before any
    // cached message. The cache follows in the order it was filled, which puts an instantiation
    // ahead of the calls buffered on it.
    snapshot.push_back(Share(MessageBatch::Encode(joined)));
    for (const CacheEntry& e : cache_) {
        if (!e.removed && !LeftBehind(e)) snapshot.push_back(e.frame);
    }
    outbox_.QueuePaced(peer, std::move(snapshot));
    SendAll(MessageBatch::Encode(PlayerJoinedMsg{InfoOf(peer)}), peer.actor);
}

void Room::Leave(ServerPeer& peer) {
    int32_t actor = peer.actor;
    const bool wasMaster = master_ == actor;
    // Erased before the new master is picked and notices are sent, so the leaver gets neither.
    players_.erase(actor);
    propertyBytes_ -= peer.propertyBytes;
    peer.propertyBytes = 0;
    peer.room = nullptr;
    peer.actor = 0;
    // The first entry takes over. In the ascending actor order that sendToEarlier relies on, that
    // is the player who has been here longest.
    if (wasMaster) master_ = players_.empty() ? 0 : players_.begin()->first;
    // From here its objects and cached events count as gone (ResolveView, LeftBehind); the
    // work of taking them out follows in slices.
    departed_.emplace(actor, wasMaster);
    // nextActor_ marks who needs the notices. If actor 3 leaves while it is 6, actors 1 to 5 are
    // told; actor 6 joins later, gets a snapshot without actor 3 and needs none. The last number
    // is the bottom of the leaver's id range, where the object step begins.
    leaves_.push_back(PendingLeave{actor, nextActor_, wasMaster ? master_ : 0, wasMaster, actor * kViewIdsPerActor});
    // Starts at once on what is left of the turn's budget, so a small leave can finish inside this
    // call. Several leaves in one turn share that budget.
    DoLeaveWork();
}

// Returns true while leaves are still pending. The counter is reset after the work, so Leave calls
// made before the next run draw on the fresh budget.
bool Room::WorkOffLeaves() {
    DoLeaveWork();
    leaveWorkThisTurn_ = 0;
    return !leaves_.empty();
}

void Room::DoLeaveWork() {
    // Costs in a turn's budget: an object taken out or announced, or a cache entry removed,
    // costs kObjectCost; a cache entry only looked at costs 1.
    constexpr size_t kObjectCost = 16;
    // At least one object's worth, because a budget of zero would return before any work and no
    // leave would ever finish. A setting of 10 gives 160 units: 10 objects removed or 160 cache
    // entries looked at.
    const size_t budget = kObjectCost * std::max<size_t>(config_.leaveObjectsPerTurn, 1);
    // Stops at the first later joiner, which is right only while players_ iterates in ascending
    // actor order.
    auto sendToEarlier = [this](int32_t joinedBefore, std::span<const uint8_t> frame) {
        for (auto it = players_.begin(); it != players_.end() && it->first < joinedBefore; ++it)
            outbox_.Queue(*it->second, frame, kChannelReliable);
    };
    // Leaves finish strictly in order. Each early return leaves the step and position in the front
    // entry (nextId, cacheAt or sent), and the next call resumes there.
    while (!leaves_.empty()) {
        PendingLeave& l = leaves_.front();
        if (l.step == PendingLeave::Step::Objects) {
            // Its objects lie in its own id range (room-owned ones it made as master stay).
            const int32_t rangeEnd = (l.actor + 1) * kViewIdsPerActor;
            auto it = objectIds_.lower_bound(l.nextId);
            // The step expression only counts cost; the body moves the iterator, since erasing
            // yields the next one. `continue` still runs it, so an object that stays is charged
            // too.
            for (; it != objectIds_.end() && *it < rangeEnd; leaveWorkThisTurn_ += kObjectCost) {
                if (leaveWorkThisTurn_ >= budget) {
                    l.nextId = *it;
                    return;
                }
                auto obj = objects_.find(*it);
                if (obj->second.owner != l.actor) {
                    ++it;
                    continue;
                }
                for (int32_t v : obj->second.viewIds) viewToObject_.erase(v);
                objects_.erase(obj);
                // Recorded twice: `objects` keeps the order for the notices, `gone` gives the
                // cache pass a quick lookup. Both must read the id before the erase below
                // invalidates the iterator.
                l.objects.push_back(*it);
                l.gone.insert(*it);
                it = objectIds_.erase(it);
            }
            l.step = PendingLeave::Step::Cache;
        }
        if (l.step == PendingLeave::Step::Cache) {
            // One pass over the cache, however many objects it had: their instantiations and
            // calls go, and so do its cached events; global ones stay only after a master,
            // which controlled the room's own objects and scene.
            for (; l.cacheAt < cache_.size(); ++l.cacheAt, ++leaveWorkThisTurn_) {
                if (leaveWorkThisTurn_ >= budget) return;
                CacheEntry& e = cache_[l.cacheAt];
                if (e.removed) continue;
                // Instantiations and calls are matched by object, not by sender, so what a leaving
                // master buffered on room-owned objects stays. A SceneDestroy entry matches
                // neither branch and stays too, because the scene view is still gone.
                const bool theirs = (e.kind == CacheKind::Instantiation || e.kind == CacheKind::RemoteCall)
                                        ? l.gone.contains(e.objectId)
                                        : e.kind == CacheKind::Event && e.sender == l.actor && (!e.global || !l.wasMaster);
                if (theirs) {
                    RemoveEntry(e);
                    // The loop adds the remaining 1, which makes a removal cost kObjectCost in
                    // total.
                    leaveWorkThisTurn_ += kObjectCost - 1;
                }
            }
            l.gone.clear();
            // Must come after the pass, as LeftBehind hides the leaver's entries until then, and
            // before CompactCache, which does nothing while anyone is in departed_.
            departed_.erase(l.actor);
            l.step = PendingLeave::Step::Notices;
            CompactCache();
        }
        for (; l.sent < l.objects.size(); ++l.sent, leaveWorkThisTurn_ += kObjectCost) {
            if (leaveWorkThisTurn_ >= budget) return;
            // Actor 0 as the destroyer: the room removed the object, not a player's request.
            MessageBatch::EncodeInto(DestroyedMsg{l.objects[l.sent], 0}, relayFrame_);
            sendToEarlier(l.joinedBefore, relayFrame_);
        }
        sendToEarlier(l.joinedBefore, MessageBatch::Encode(PlayerLeftMsg{l.actor}));
        // The master was fixed when the player left and may itself have gone since. If 1 leaves
        // and then 2, the players who remain hear of master 2 and then master 3, in queue order.
        if (l.newMaster != 0) sendToEarlier(l.joinedBefore, MessageBatch::Encode(MasterChangedMsg{l.newMaster}));
        leaves_.pop_front();
    }
}

// Tells Join which entries to hold back while a leave is unfinished. It has to agree with the
// `theirs` test in DoLeaveWork, or a joiner would get something that is about to be removed
// without notice to it.
bool Room::LeftBehind(const CacheEntry& e) const {
    if (departed_.empty()) return false;
    if (e.kind == CacheKind::Event) {
        auto it = departed_.find(e.sender);
        return it != departed_.end() && (!e.global || !it->second);
    }
    if (e.kind != CacheKind::Instantiation && e.kind != CacheKind::RemoteCall) return false;
    // Scene views have no entry in objects_, so the lookup below would take them for gone.
    if (IsSceneView(e.objectId)) return false;
    auto it = objects_.find(e.objectId);
    // Gone from the room with the cache entry still there: a leave whose cache pass is under way.
    return it == objects_.end() || departed_.contains(it->second.owner);
}

OpResult Room::SetProperties(ServerPeer& peer, const Table& changes) {
    // The outcome is computed from the changed keys alone, so a refused change costs what was
    // sent, not a copy of the table.
    size_t count = peer.properties.size();
    size_t bytes = peer.propertyBytes;
    for (const auto& [k, v] : changes) {
        auto it = peer.properties.find(k);
        if (it != peer.properties.end()) {
            // The old entry comes off before the new one is added, so a replacement is counted
            // once. A Null for a key that does not exist changes nothing.
            bytes -= EntryBytes(k, it->second);
            --count;
        }
        if (!v.IsNull()) {
            bytes += EntryBytes(k, v);
            ++count;
        }
    }
    if (count > config_.maxPropertiesPerPlayer) {
        return Fail(ErrorCode::BadArgument, fmt::format("more than {} player properties", config_.maxPropertiesPerPlayer));
    }
    if (bytes > config_.maxPropertyBytesPerPlayer) {
        return Fail(ErrorCode::BadArgument,
                    fmt::format("player properties of {} bytes, over {}", bytes, config_.maxPropertyBytesPerPlayer));
    }
    // Swaps the peer's old share for the new one: a room at 100 bytes whose peer goes from 40 to
    // 45 comes to 105.
    const size_t roomBytes = propertyBytes_ - peer.propertyBytes + bytes;
    if (roomBytes > config_.maxPropertyBytesPerRoom) {
        return Fail(ErrorCode::NotAllowed, fmt::format("the room's player properties would take {} bytes, over {}", roomBytes,
                                                       config_.maxPropertyBytesPerRoom));
    }
    // All three limits have passed by now, so a refusal leaves both the table and the totals as
    // they were.
    for (const auto& [k, v] : changes) {
        if (v.IsNull()) {
            peer.properties.erase(k);
        } else {
            peer.properties[k] = v;
        }
    }
    propertyBytes_ = roomBytes;
    peer.propertyBytes = bytes;
    // Only the changed keys travel, Nulls included, so that receivers can apply deletions.
    SendAll(MessageBatch::Encode(PlayerPropertiesMsg{peer.actor, changes}));
    return {};
}

// Only announces the name: it must already be stored in `peer`.
void Room::SetNickname(ServerPeer& peer) { SendAll(MessageBatch::Encode(PlayerNicknameMsg{peer.actor, peer.nickname})); }

OpResult Room::SetFlags(ServerPeer& peer, const SetRoomFlagsMsg& msg) {
    if (peer.actor != master_) return Fail(ErrorCode::NotAllowed, "only the master changes the room flags");
    // Each request sets both flags, so changing one means sending the other's current value along.
    open_ = msg.open;
    visible_ = msg.visible;
    SendAll(MessageBatch::Encode(RoomFlagsMsg{open_, visible_}));
    return {};
}

// Turns any of an object's view ids into the object's id, which is its first view id: with views
// 1001 and 1002 both give 1001. A scene view is its own object. Zero means unknown, destroyed or
// left behind by a departed owner.
int32_t Room::ResolveView(int32_t viewId) const {
    auto it = viewToObject_.find(viewId);
    if (it != viewToObject_.end()) {
        if (!departed_.empty()) {
            auto obj = objects_.find(it->second);
            if (obj != objects_.end() && departed_.contains(obj->second.owner)) return 0;  // its owner left
        }
        return it->second;
    }
    if (IsSceneView(viewId) && !destroyedSceneViews_.contains(viewId)) return viewId;
    return 0;
}

// Room-owned objects follow master_, so a change of master hands them over without touching them.
// Pass only ids from ResolveView, because an unknown id would count as room-owned.
int32_t Room::ControllerOf(int32_t objectId) const {
    auto it = objects_.find(objectId);
    int32_t owner = it == objects_.end() ? kRoomOwner : it->second.owner;  // scene views are room-owned
    return owner == kRoomOwner ? master_ : owner;
}

OpResult Room::AddToCache(CacheEntry entry) {
    const size_t size = entry.frame->size();
    // Creates an empty share for a sender's first entry. Room-owned and global entries are charged
    // to the actor who sent them as well.
    CacheShare& share = cacheBySender_[entry.sender];
    if (share.entries >= config_.maxCacheEntriesPerPlayer || share.bytes + size > config_.maxCacheBytesPerPlayer) {
        spdlog::warn("room {}: actor {}'s share of the cache is full ({} entries, {} bytes), refusing a cached message",
                     name_, entry.sender, share.entries, share.bytes);
        return Fail(ErrorCode::NotAllowed, "your share of the room cache is full");
    }
    if (CacheSize() >= config_.maxCacheEntriesPerRoom || cacheBytes_ + size > config_.maxCacheBytesPerRoom) {
        spdlog::warn("room {}: cache full ({} entries, {} bytes), refusing a cached message from actor {}", name_,
                     CacheSize(), cacheBytes_, entry.sender);
        return Fail(ErrorCode::NotAllowed, "room cache full");
    }
    // Nothing is counted until both limits have passed, so a refused entry leaves every total
    // unchanged.
    cacheBytes_ += size;
    ++share.entries;
    share.bytes += size;
    cache_.push_back(std::move(entry));
    return {};
}

void Room::RemoveFromCache(const std::function<bool(const CacheEntry&)>& match) {
    for (CacheEntry& e : cache_) {
        // Entries already removed are skipped: they have no frame left, and a second removal would
        // subtract their size twice.
        if (!e.removed && match(e)) RemoveEntry(e);
    }
    CompactCache();
}

// Marks the entry but leaves it in place, so positions held by a leave's cache pass stay valid.
// The size must be read before the frame is released; a snapshot that shares the frame keeps it
// alive.
void Room::RemoveEntry(CacheEntry& e) {
    e.removed = true;
    const size_t size = e.frame->size();
    cacheBytes_ -= size;
    CacheShare& share = cacheBySender_[e.sender];
    --share.entries;
    share.bytes -= size;
    e.frame.reset();
    ++removedEntries_;
}

void Room::CompactCache() {
    // Not while a leave's cache pass is under way: it walks the cache by position.
    if (removedEntries_ > 64 && removedEntries_ * 2 > cache_.size() && departed_.empty()) {
        std::erase_if(cache_, [](const CacheEntry& e) { return e.removed; });
        removedEntries_ = 0;
    }
}

// Returns the ids that were really erased; unknown or repeated ones are passed over. The cache is
// not touched, so the caller must drop the matching entries.
std::unordered_set<int32_t> Room::EraseObjects(const std::vector<int32_t>& objectIds) {
    std::unordered_set<int32_t> gone;
    gone.reserve(objectIds.size());
    for (int32_t objectId : objectIds) {
        auto it = objects_.find(objectId);
        if (it == objects_.end()) continue;
        for (int32_t v : it->second.viewIds) viewToObject_.erase(v);
        objects_.erase(it);
        objectIds_.erase(objectId);
        gone.insert(objectId);
    }
    return gone;
}

OpResult Room::Instantiate(ServerPeer& peer, InstantiateMsg msg, uint64_t nowUs) {
    if (msg.templateName.empty()) return Fail(ErrorCode::BadArgument, "empty template name");
    if (msg.roomOwned && peer.actor != master_) return Fail(ErrorCode::NotAllowed, "only the master creates room objects");
    const int32_t lo = peer.actor * kViewIdsPerActor;
    for (size_t i = 0; i < msg.viewIds.size(); ++i) {
        int32_t v = msg.viewIds[i];
        // The bottom of the range is excluded too. If kViewIdsPerActor were 1000, actor 2 could
        // use 2001 to 2999, and no two actors could collide.
        if (v <= lo || v >= lo + kViewIdsPerActor) {
            return Fail(ErrorCode::ViewIdOutOfRange, fmt::format("view id {} is not in actor {}'s range", v, peer.actor));
        }
        // The search covers only the ids before position i, so the second of two equal ids in one
        // request is refused.
        if (viewToObject_.contains(v) || std::find(msg.viewIds.begin(), msg.viewIds.begin() + i, v) != msg.viewIds.begin() + i) {
            return Fail(ErrorCode::ViewIdInUse, fmt::format("view id {} is in use", v));
        }
    }
    // The first view id doubles as the object's id, so the list must not be empty.
    const int32_t objectId = msg.viewIds.front();
    // Copies the view ids, because `msg` is moved into the outgoing message below.
    NetObject obj{msg.roomOwned ? kRoomOwner : peer.actor, msg.viewIds};

    InstantiatedMsg out;
    out.owner = obj.owner;
    out.creator = peer.actor;
    out.serverTimeUs = nowUs;
    out.object = std::move(msg);
    SharedFrame frame = Share(MessageBatch::Encode(out));
    // Cached before the object is registered: if the cache refuses, no index has changed and
    // nobody has been told.
    OpResult cached = AddToCache(CacheEntry{CacheKind::Instantiation, objectId, peer.actor, 0, false, false, frame});
    if (!cached.Ok()) return cached;
    for (int32_t v : obj.viewIds) viewToObject_[v] = objectId;
    objects_.emplace(objectId, std::move(obj));
    objectIds_.insert(objectId);
    // The creator is left out; it gets only the result.
    SendAll(*frame, peer.actor);
    return {};
}

OpResult Room::Destroy(ServerPeer& peer, int32_t viewId) {
    int32_t objectId = ResolveView(viewId);
    if (objectId == 0) return Fail(ErrorCode::UnknownView, fmt::format("no view {}", viewId));
    if (ControllerOf(objectId) != peer.actor) {
        return Fail(ErrorCode::NotAllowed, fmt::format("actor {} does not control view {}", peer.actor, viewId));
    }
    // Tells an instantiated object from a scene view, which never has an entry here.
    if (objects_.contains(objectId)) {
        EraseObjects({objectId});
        // With the instantiation and its calls both gone, a later joiner never hears of the object
        // and needs no destruction notice.
        RemoveFromCache([objectId](const CacheEntry& e) {
            return (e.kind == CacheKind::Instantiation || e.kind == CacheKind::RemoteCall) && e.objectId == objectId;
        });
        SendAll(MessageBatch::Encode(DestroyedMsg{objectId, peer.actor}), peer.actor);
        return {};
    }
    // A view placed in the scene: late joiners must learn that it is gone, so the destruction
    // itself is cached, and the calls buffered on it are dropped.
    destroyedSceneViews_.insert(objectId);
    RemoveFromCache([objectId](const CacheEntry& e) { return e.kind == CacheKind::RemoteCall && e.objectId == objectId; });
    SharedFrame frame = Share(MessageBatch::Encode(DestroyedMsg{objectId, peer.actor}));
    AddToCache(CacheEntry{CacheKind::SceneDestroy, objectId, peer.actor, 0, true, false, frame});
    SendAll(*frame, peer.actor);
    return {};
}

OpResult Room::RemoteCall(ServerPeer& peer, const RemoteCallRelay& msg, uint64_t nowUs) {
    if (msg.method.empty()) return Fail(ErrorCode::BadArgument, "empty method name");
    int32_t objectId = ResolveView(msg.viewId);
    if (objectId == 0) return Fail(ErrorCode::UnknownView, fmt::format("remote call {} for unknown view {}", msg.method, msg.viewId));
    if (msg.target == RpcTarget::Player && !players_.contains(msg.targetActor)) {
        return Fail(ErrorCode::UnknownPlayer, fmt::format("remote call {} for actor {} who is not in the room", msg.method, msg.targetActor));
    }
    const bool buffered = IsBuffered(msg.target);
    // A buffered call becomes lasting state for every later joiner: only the view's controller
    // (its owner, or the master for room-owned and scene views) may add one.
    if (buffered && ControllerOf(objectId) != peer.actor) {
        return Fail(ErrorCode::NotAllowed, fmt::format("buffered call {} on view {}, which actor {} does not control", msg.method,
                                                       msg.viewId, peer.actor));
    }
    // The arguments are passed on as raw bytes, and the buffer is reused from one relay to the
    // next.
    MessageBatch::EncodeInto(RemoteCallDeliveredRelay{msg.viewId, msg.method, peer.actor, nowUs, msg.args, msg.argsSize}, relayFrame_);
    const std::vector<uint8_t>& frame = relayFrame_;
    if (buffered) {
        // Share copies the frame here, because the next relay overwrites relayFrame_.
        OpResult cached = AddToCache(CacheEntry{CacheKind::RemoteCall, objectId, peer.actor, 0, false, false, Share(frame)});
        // A refused buffered call is not delivered either, so present players and later joiners do
        // not end up with different state.
        if (!cached.Ok()) return cached;
    }
    // All and Others share a branch that leaves the caller out, so the server sends nothing back
    // for either. MasterClient and Player have no such exclusion: a master calling itself gets its
    // own frame.
    switch (msg.target) {
        case RpcTarget::All:
        case RpcTarget::Others:
        case RpcTarget::AllBuffered:
        case RpcTarget::OthersBuffered: SendAll(frame, peer.actor); break;
        case RpcTarget::AllViaServer:
        case RpcTarget::AllBufferedViaServer: SendAll(frame); break;
        case RpcTarget::MasterClient: Send(master_, frame); break;
        case RpcTarget::Player: Send(msg.targetActor, frame); break;
    }
    return {};
}

OpResult Room::RaiseEvent(ServerPeer& peer, RaiseEventMsg msg, uint8_t channel, uint64_t nowUs) {
    // A removal request sends nothing and ignores payload and receivers. It takes out only the
    // caller's own events with this code, global ones included.
    if (msg.caching == EventCaching::RemoveFromRoomCache) {
        int32_t actor = peer.actor;
        uint8_t code = msg.code;
        RemoveFromCache([actor, code](const CacheEntry& e) { return e.kind == CacheKind::Event && e.sender == actor && e.code == code; });
        return {};
    }
    EventDeliveredMsg out;
    out.code = msg.code;
    out.sender = peer.actor;
    out.serverTimeUs = nowUs;
    out.payload = std::move(msg.payload);
    SharedFrame frame = Share(MessageBatch::Encode(out));
    if (msg.caching != EventCaching::DoNotCache) {
        // Object id 0, since an event belongs to no object. The receivers do not limit the cache:
        // an event raised for the master alone still reaches later joiners.
        OpResult cached = AddToCache(CacheEntry{CacheKind::Event, 0, peer.actor, msg.code,
                                                msg.caching == EventCaching::AddToRoomCacheGlobal, false, frame});
        if (!cached.Ok()) return cached;
    }
    switch (msg.receivers) {
        case EventReceivers::Others: SendAll(*frame, peer.actor, channel); break;
        case EventReceivers::All: SendAll(*frame, 0, channel); break;
        case EventReceivers::MasterClient: Send(master_, *frame, channel); break;
    }
    return {};
}

bool Room::Stream(ServerPeer& peer, const StreamRelay& msg, uint64_t nowUs) {
    int32_t objectId = ResolveView(msg.viewId);
    // Refused without an error message; a late stream for a view that was just destroyed ends
    // here.
    if (objectId == 0 || ControllerOf(objectId) != peer.actor) return false;
    MessageBatch::EncodeInto(StreamDeliveredRelay{msg.viewId, peer.actor, nowUs, msg.data, msg.dataSize}, relayFrame_);
    // Not cached and sent unreliably, so a lost frame is not repeated and a joiner gets only those
    // sent after it came in.
    SendAll(relayFrame_, peer.actor, kChannelUnreliable);
    return true;
}

}  // namespace vx::room
