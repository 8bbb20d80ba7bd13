#pragma once
// One room: its players, master, networked objects and the room cache.
//
// The room cache holds, in send order, instantiations, buffered remote calls and cached events,
// each as the frame a joiner receives. A joiner gets JoinedRoom, then the whole cache, then live
// traffic, paced by its acknowledgements (RoomOutbox::QueuePaced). Destroying an object removes
// its instantiation and every cached call on its views. When a player leaves, its objects are
// destroyed for everyone, its AddToRoomCache events leave the cache, and so do its
// AddToRoomCacheGlobal events unless it was the master (a player that controls nothing that
// stays in the room leaves nothing behind); if it was master the lowest remaining actor becomes
// master; room-owned objects are controlled by whoever is master.
//
// A leave takes the player out at once, and from then on its objects and cached events count as
// gone (its views resolve no more, a joiner's snapshot holds none of them). The work behind it
// is done in slices of config.leaveObjectsPerTurn objects per turn of the server's loop, so
// that a player leaving with thousands of objects does not hold up the other rooms: taking its
// objects out, one pass over the cache for their entries and its events, then the notices to
// the players who saw them (a Destroyed per object, then PlayerLeft, then MasterChanged).
// Leave does what fits at once (all of it for an ordinary player), WorkOffLeaves the rest, turn
// by turn, in the order of the leaves.
//
// Budgets (RoomServerConfig), all checked before anything is copied: player properties by
// keys and encoded bytes, per player and per room; the cache by entries and bytes, per room
// and per sending player. Buffered remote calls are taken only from the view's controller,
// since they become the room's lasting state for every later joiner.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "roomservice/Protocol.h"
#include "server/room/ServerPeer.h"

namespace vx::room {

struct RoomServerConfig;

// Where a room's outgoing frames go; the server batches them per peer until the tick ends.
class RoomOutbox {
public:
    virtual ~RoomOutbox() = default;
    // `frame` is copied into the peer's batch; the caller may reuse its buffer at once.
    virtual void Queue(ServerPeer& to, std::span<const uint8_t> frame, uint8_t channel) = 0;
    // Reliable frames that go out ahead of anything queued to the peer afterwards, paced by
    // its acknowledgements (a join's snapshot).
    virtual void QueuePaced(ServerPeer& to, std::vector<SharedFrame> frames) = 0;
};

// Encoded bytes of a property table's entries (keys and values), as the budgets count them.
size_t PropertyBytes(const Table& properties);

struct OpResult {
    ErrorCode code = ErrorCode::None;
    std::string message;
    bool Ok() const { return code == ErrorCode::None; }
};

class Room {
public:
    Room(std::string name, std::string gameVersion, uint8_t capacity, bool open, bool visible,
         const RoomServerConfig& config, RoomOutbox& outbox);

    const std::string& GetName() const { return name_; }
    const std::string& GetGameVersion() const { return gameVersion_; }
    size_t PlayerCount() const { return players_.size(); }
    bool IsEmpty() const { return players_.empty(); }
    int32_t GetMaster() const { return master_; }
    size_t CacheSize() const { return cache_.size() - removedEntries_; }

    // Whether JoinRandom may place a peer of `gameVersion` whose properties take
    // `propertyBytes` here.
    bool IsJoinable(const std::string& gameVersion, size_t propertyBytes) const;
    // Adds the peer as the next actor (the caller checked IsJoinable or just created the room,
    // and that the properties, of `propertyBytes`, are within the player's budgets).
    void Join(ServerPeer& peer, Table properties, size_t propertyBytes, uint64_t nowUs);
    // Removes the peer (leave, disconnect, timeout) and cleans up after it.
    void Leave(ServerPeer& peer);
    // Ends a turn of the server's loop: does the leave work this turn's budget still allows,
    // then renews the budget. True while work is left for later turns.
    bool WorkOffLeaves();

    OpResult SetProperties(ServerPeer& peer, const Table& changes);
    void SetNickname(ServerPeer& peer);
    OpResult SetFlags(ServerPeer& peer, const SetRoomFlagsMsg& msg);
    OpResult Instantiate(ServerPeer& peer, InstantiateMsg msg, uint64_t nowUs);
    OpResult Destroy(ServerPeer& peer, int32_t viewId);
    // The call's arguments arrive validated and are relayed as they are (see RemoteCallRelay).
    OpResult RemoteCall(ServerPeer& peer, const RemoteCallRelay& msg, uint64_t nowUs);
    OpResult RaiseEvent(ServerPeer& peer, RaiseEventMsg msg, uint8_t channel, uint64_t nowUs);
    // False when the sender does not control the view (the stream is dropped).
    bool Stream(ServerPeer& peer, const StreamRelay& msg, uint64_t nowUs);

    // Notes that `peer` sent something at `nowUs`. True when every player has now been heard
    // from within the last `windowUs` and since the last time it returned true: with clients
    // on the room's send grid, that is the moment a room's tick is complete and nothing more
    // is coming for its batches to wait for.
    bool NoteHeard(ServerPeer& peer, uint64_t nowUs, uint64_t windowUs);
    template <typename F>
    void ForEachPlayer(F&& f) const {
        for (const auto& [actor, peer] : players_) f(*peer);
    }

private:
    enum class CacheKind : uint8_t { Instantiation, RemoteCall, Event, SceneDestroy };
    struct CacheEntry {
        CacheKind kind;
        int32_t objectId;  // Instantiation, RemoteCall, SceneDestroy: the object's first view id
        int32_t sender;
        uint8_t code;      // Event
        bool global;       // Event: stays after its sender leaves
        bool removed;
        SharedFrame frame;
    };
    struct CacheShare {  // what one sender holds in the cache
        size_t entries = 0;
        size_t bytes = 0;
    };
    struct NetObject {
        int32_t owner;  // kRoomOwner for room-owned
        std::vector<int32_t> viewIds;
    };

    static bool IsSceneView(int32_t viewId) { return viewId > 0 && viewId < kViewIdsPerActor; }
    // The object id (first view id) that `viewId` belongs to, or 0 when no such live view.
    int32_t ResolveView(int32_t viewId) const;
    int32_t ControllerOf(int32_t objectId) const;

    void Send(int32_t actor, std::span<const uint8_t> frame, uint8_t channel = kChannelReliable);
    void SendAll(std::span<const uint8_t> frame, int32_t except = 0, uint8_t channel = kChannelReliable);
    OpResult AddToCache(CacheEntry entry);
    void RemoveFromCache(const std::function<bool(const CacheEntry&)>& match);
    // Takes the objects and their views out of the room; returns the ids that existed.
    std::unordered_set<int32_t> EraseObjects(const std::vector<int32_t>& objectIds);
    void RemoveEntry(CacheEntry& e);
    void CompactCache();
    // Does leave work, oldest leave first, while this turn's budget lasts.
    void DoLeaveWork();
    // Whether the entry belongs to a player whose leave is still being worked off.
    bool LeftBehind(const CacheEntry& e) const;

    std::string name_;
    std::string gameVersion_;
    uint8_t capacity_;
    bool open_;
    bool visible_;
    const RoomServerConfig& config_;
    RoomOutbox& outbox_;

    int32_t nextActor_ = 1;
    uint64_t lastCompleteUs_ = 0;  // see NoteHeard
    int32_t master_ = 0;
    std::map<int32_t, ServerPeer*> players_;  // by actor number, so begin() is the lowest

    std::unordered_map<int32_t, NetObject> objects_;   // by object id
    std::unordered_map<int32_t, int32_t> viewToObject_;
    std::set<int32_t> objectIds_;  // objects_'s keys in order: an actor's objects by its id range
    std::unordered_set<int32_t> destroyedSceneViews_;

    std::vector<CacheEntry> cache_;  // send order; removed entries are compacted lazily
    size_t removedEntries_ = 0;
    size_t cacheBytes_ = 0;
    std::unordered_map<int32_t, CacheShare> cacheBySender_;
    size_t propertyBytes_ = 0;  // all players' properties, encoded

    // What a leave still owes the players who were in the room when it happened (those with a
    // lower actor number than `joinedBefore`; later joiners never saw the objects).
    struct PendingLeave {
        int32_t actor;
        int32_t joinedBefore;
        int32_t newMaster;  // 0: the master did not change
        bool wasMaster;
        int32_t nextId;  // Objects: where in the actor's id range to go on
        enum class Step : uint8_t { Objects, Cache, Notices } step = Step::Objects;
        size_t cacheAt = 0;  // Cache: the next entry to look at
        std::vector<int32_t> objects;  // taken out, in creation order
        std::unordered_set<int32_t> gone;  // the same, for the cache pass
        size_t sent = 0;  // Notices: objects announced
    };
    std::deque<PendingLeave> leaves_;
    size_t leaveWorkThisTurn_ = 0;
    std::unordered_map<int32_t, bool> departed_;  // leavers before their cache pass, and whether they were master

    std::vector<uint8_t> relayFrame_;  // the frame being relayed, reused so that relaying allocates nothing
};

}  // namespace vx::room
