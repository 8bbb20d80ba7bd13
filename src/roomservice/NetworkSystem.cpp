#include "roomservice/NetworkSystem.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "roomservice/NetworkView.h"

namespace vx::room {

using engine::Debug::Log;
using engine::Debug::LogError;
using engine::Debug::LogWarning;
using engine::GameObject;

namespace {
// Read once, when a system is constructed: changing these later leaves existing systems on the
// address they copied.
std::string gDefaultHost = "127.0.0.1";
uint16_t gDefaultPort = 5055;

Vec3 ToWireVec(const engine::Vector3& v) { return Vec3{v.x, v.y, v.z}; }
Quat ToWireQuat(const engine::Quaternion& q) { return Quat{q.x, q.y, q.z, q.w}; }
engine::Vector3 FromWire(const Vec3& v) { return {v.x, v.y, v.z}; }
// The engine's constructor takes w first while the wire form keeps it last, so the arguments are
// reordered here on purpose.
engine::Quaternion FromWire(const Quat& q) { return engine::Quaternion(q.w, q.x, q.y, q.z); }
}  // namespace

void NetworkSystem::SetDefaultServerAddress(std::string host, uint16_t port) {
    gDefaultHost = std::move(host);
    gDefaultPort = port;
}

// The list is a function-local static, so it exists from the first call on, even when another
// source file appends to it during static initialisation. Every world's system in the process
// shares it.
std::vector<NetworkSystem::EventCallback>& NetworkSystem::EventCallbacks() {
    static std::vector<EventCallback> list;
    return list;
}

// Creates the system in the current world on first use. The world adopts the object, so callers
// must not delete it or keep the reference beyond that world.
NetworkSystem& NetworkSystem::Get() {
    engine::World& w = engine::World::Current();
    if (auto* s = w.GetSystem<NetworkSystem>()) return *s;
    return *static_cast<NetworkSystem*>(w.AdoptSystem(std::make_unique<NetworkSystem>(w)));
}

// Unlike Get, this creates nothing: the result is null when there is no current world or it has no
// network system yet.
NetworkSystem* NetworkSystem::Find() {
    engine::World* w = engine::World::TryCurrent();
    return w ? w->GetSystem<NetworkSystem>() : nullptr;
}

// The address is copied from the process defaults here, and both rooms report to this object from
// now on, whichever of them is in use.
NetworkSystem::NetworkSystem(engine::World& world) : world_(world), host_(gDefaultHost), port_(gDefaultPort) {
    client_.SetListener(this);
    offlineRoom_.SetListener(this);
    // The other half of HoldMessagesUntilSceneLoaded: when the awaited scene has loaded, delivery
    // resumes. Other scenes loading meanwhile do not match the name and leave the queue held.
    sceneListener_ = world_.AddSceneLoadedListener([this](engine::Scene& s, engine::LoadSceneMode) {
        if (!awaitedScene_.empty() && s.name() == awaitedScene_) {
            awaitedScene_.clear();
            if (Verbose()) Log("network: scene " + s.name() + " loaded, message delivery resumes");
            SetMessageQueueRunning(true);
        }
    });
    // Views that woke before the system existed.
    for (GameObject* go : world_.AllObjects(true))
        for (NetworkView* v : go->GetComponents<NetworkView>())
            if (v->awoken_ && v->viewId != 0) RegisterView(*v);
}

// The listeners are detached before Disconnect, so closing the connection cannot call back into a
// system that is being torn down, nor run game callbacks from here.
NetworkSystem::~NetworkSystem() {
    world_.RemoveSceneLoadedListener(sceneListener_);
    client_.SetListener(nullptr);
    offlineRoom_.SetListener(nullptr);
    client_.Disconnect();
    views_.clear();
}

// ---- frame ---------------------------------------------------------------------------

void NetworkSystem::Pace() {
    // Keeps game time from running ahead of the wall clock while a server connection exists, by
    // comparing how far each has moved since a common starting mark. Setting the mark to -1 makes
    // the next online frame take a new one, so time spent offline is not counted.
    const bool online = !offline_ && client_.GetState() != RoomClient::State::Disconnected;
    if (!paceToWallClock || !online) {
        paceGameStart_ = -1;
        return;
    }
    const double wall = world_.realtimeSinceStartup();
    if (paceGameStart_ < 0) {
        paceGameStart_ = world_.unscaledTime;
        paceWallStart_ = wall;
        return;
    }
    // With 2.0 s of game time and 1.9 s of wall time since the mark, ahead is 0.1 and the thread
    // sleeps 0.1 s. One frame sleeps at most 0.25 s; what is left over is made up in the following
    // frames.
    const double ahead = (world_.unscaledTime - paceGameStart_) - (wall - paceWallStart_);
    if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ahead, 0.25)));
    // A peer far behind (a slow machine, a debugger) does not race to catch up later.
    if (ahead < -1.0) paceWallStart_ = wall - (world_.unscaledTime - paceGameStart_);
}

// Order matters: failed connection attempts from earlier are reported first, then the rooms
// deliver their messages, and calls queued for views without an id come last.
void NetworkSystem::BeginFrame() {
    Pace();
    while (!deferred_.empty()) {
        // The entry is taken off the queue before it runs, so the function may queue another one;
        // that one runs in this same loop.
        auto f = std::move(deferred_.front());
        deferred_.pop_front();
        f();
    }
    offlineRoom_.Service();
    client_.Service();
    // running_ is tested again for each call, so a call that pauses delivery holds back the ones
    // behind it. The Ref yields null once its view is destroyed, and that call is dropped.
    while (running_ && !localCalls_.empty()) {
        auto [view, call] = std::move(localCalls_.front());
        localCalls_.pop_front();
        if (NetworkView* v = view.Get()) v->DeliverRemoteCall(call);
    }
}

// Records for each registered view who controls and owns it as this frame ends, before the streams
// go out.
void NetworkSystem::EndFrame() {
    for (const auto& [id, v] : views_) {
        v->mineShown_ = IsMine(*v);
        v->ownerShown_ = v->owner_;
    }
    SendStreams();
}

// views_ holds raw pointers, so a dying view has to leave the table here, or later lookups would
// return freed memory.
void NetworkSystem::OnComponentDestroyed(engine::Component& c) {
    if (auto* v = dynamic_cast<NetworkView*>(&c)) UnregisterView(*v);
}

// ---- settings and connection ---------------------------------------------------------

void NetworkSystem::SetServerAddress(std::string host, uint16_t port) {
    // Takes effect at the next ConnectUsingSettings, which copies the address into the client's
    // settings; a running connection is not touched.
    host_ = std::move(host);
    port_ = port;
}

void NetworkSystem::SetNickname(const std::string& nickname) {
    // The limit counts bytes, not characters. Both rooms get the shortened name, so it stays the
    // same when offline mode is switched on or off.
    nickname_ = nickname.substr(0, kMaxNicknameBytes);
    client_.SetNickname(nickname_);
    offlineRoom_.SetNickname(nickname_);
}

// A true result means that the attempt has started, not that the peer is connected; the outcome
// comes as a callback. Offline, it starts the local room unless that is already running.
bool NetworkSystem::ConnectUsingSettings(const std::string& gameVersion) {
    gameVersion_ = gameVersion;
    if (offline_) {
        if (!offlineRoom_.IsConnected()) offlineRoom_.Start(nickname_);
        return true;
    }
    RoomClientSettings s;
    s.host = host_;
    s.port = port_;
    s.gameVersion = gameVersion;
    s.userId = userId_;
    s.nickname = nickname_;
    s.resend = resend;
    if (client_.Connect(s)) return true;
    // The reason is logged; the caller hears of it like of any failed attempt.
    deferred_.push_back([this, where = host_ + ":" + std::to_string(port_)] {
        OnConnectFailed(DisconnectInfo{DisconnectCause::ConnectFailed, ErrorCode::None, "cannot connect to " + where});
    });
    return false;
}

void NetworkSystem::Disconnect() {
    if (offline_) {
        if (offlineRoom_.IsConnected()) offlineRoom_.Stop();
        return;
    }
    client_.Disconnect();
}

bool NetworkSystem::IsConnected() const { return offline_ ? offlineRoom_.IsConnected() : client_.IsConnected(); }

bool NetworkSystem::IsConnecting() const { return !offline_ && client_.GetState() == RoomClient::State::Connecting; }

bool NetworkSystem::SetOfflineMode(bool offline) {
    if (offline == offline_) return true;
    if (offline) {
        // An attempt still in progress blocks the switch too, since the state must be Disconnected
        // and not merely unconnected.
        if (client_.GetState() != RoomClient::State::Disconnected) {
            LogError("network: offline mode cannot start while connected to a room server");
            return false;
        }
        offline_ = true;
        offlineRoom_.Start(nickname_);
        return true;
    }
    if (offlineRoom_.IsConnected()) offlineRoom_.Stop();
    // Pumped once while offline_ is still set, so that callbacks coming out of the stop still read
    // the offline room through the getters. Clearing the flag first would point them at the
    // client.
    offlineRoom_.Service();
    offline_ = false;
    return true;
}

// ---- rooms ---------------------------------------------------------------------------

bool NetworkSystem::JoinRandomRoom() {
    // True means that the request was accepted for sending; whether a room was found arrives later
    // as OnJoinedRoom or OnJoinRandomFailed.
    const bool ok = offline_ ? offlineRoom_.JoinRandomRoom() : client_.JoinRandomRoom();
    if (!ok) LogWarning("network: cannot join a room now (not connected, or already in a room)");
    return ok;
}

bool NetworkSystem::CreateRoom(const RoomOptions& options) {
    const bool ok = offline_ ? offlineRoom_.CreateRoom(options) : client_.CreateRoom(options);
    if (!ok) {
        LogWarning("network: cannot create a room now (not connected, or already in a room)");
        return false;
    }
    // Remembered so that OnJoinedRoom sends OnCreatedRoom first. It is set only for an accepted
    // request, and joining, a failed creation or a disconnect clears it.
    createPending_ = true;
    return true;
}

bool NetworkSystem::JoinOrCreateRoom(const RoomOptions& options) {
    const bool ok = offline_ ? offlineRoom_.JoinOrCreateRoom(options) : client_.JoinOrCreateRoom(options);
    if (!ok) {
        LogWarning("network: cannot join a room now (not connected, or already in a room)");
        return false;
    }
    return true;  // whether it made the room, the server decides (RoomClient::CreatedCurrentRoom)
}

bool NetworkSystem::LeaveRoom() { return offline_ ? offlineRoom_.LeaveRoom() : client_.LeaveRoom(); }

bool NetworkSystem::InRoom() const { return offline_ ? offlineRoom_.IsInRoom() : client_.IsInRoom(); }

std::string NetworkSystem::GetRoomName() const {
    if (offline_) return offlineRoom_.IsInRoom() ? "offline" : "";
    return client_.GetRoomName();
}

int NetworkSystem::GetRoomPlayerCount() const { return InRoom() ? static_cast<int>(Players().size()) : 0; }

int NetworkSystem::GetRoomCapacity() const {
    if (!InRoom()) return 0;
    return offline_ ? offlineRoom_.GetRoomCapacity() : client_.GetRoomCapacity();
}

bool NetworkSystem::IsMasterClient() const { return offline_ ? offlineRoom_.IsMaster() : client_.IsMaster(); }

// Actor 0 stands for "not in a room", which lets callers compare actors without asking InRoom
// first.
int32_t NetworkSystem::GetLocalActor() const {
    if (!InRoom()) return 0;
    return offline_ ? offlineRoom_.GetLocalActor() : client_.GetLocalActor();
}

int32_t NetworkSystem::GetMasterActor() const {
    if (!InRoom()) return 0;
    return offline_ ? offlineRoom_.GetMasterActor() : client_.GetMasterActor();
}

const std::map<int32_t, RoomPlayer>& NetworkSystem::Players() const {
    return offline_ ? offlineRoom_.GetPlayers() : client_.GetPlayers();
}

// The two flags are worked out at the moment of copying. A copy kept across a master change still
// shows the old master, so ask again rather than store it.
NetworkPlayer NetworkSystem::MakePlayer(const RoomPlayer& p) const {
    NetworkPlayer out;
    out.actor = p.actor;
    out.nickname = p.nickname;
    out.properties = p.properties;
    out.isLocal = p.actor == GetLocalActor();
    out.isMaster = p.actor == GetMasterActor();
    return out;
}

std::vector<NetworkPlayer> NetworkSystem::GetPlayerList() const {
    std::vector<NetworkPlayer> out;
    if (!InRoom()) return out;
    // The map is keyed by actor number, so the list comes out in ascending order.
    for (const auto& [actor, p] : Players()) out.push_back(MakePlayer(p));
    return out;
}

NetworkPlayer NetworkSystem::GetLocalPlayer() const {
    if (auto p = FindPlayer(GetLocalActor())) return *p;
    // Outside a room the result carries the nickname and isLocal but keeps actor 0, so IsValid()
    // is false.
    NetworkPlayer none;
    none.nickname = nickname_;
    none.isLocal = true;
    return none;
}

std::optional<NetworkPlayer> NetworkSystem::FindPlayer(int32_t actor) const {
    if (!InRoom()) return std::nullopt;
    auto it = Players().find(actor);
    if (it == Players().end()) return std::nullopt;
    return MakePlayer(it->second);
}

void NetworkSystem::SetLocalPlayerProperties(const Table& changes) {
    if (offline_) {
        offlineRoom_.SetLocalPlayerProperties(changes);
    } else {
        client_.SetLocalPlayerProperties(changes);
    }
}

// ---- objects -------------------------------------------------------------------------

GameObject* NetworkSystem::BuildInactive(const std::string& templateName, const engine::Vector3& position,
                                         const engine::Quaternion& rotation, bool* wasActive) {
    // Builds the object from a switched-off copy of its template, so that the views can receive
    // their ids before the object becomes active. The template's own setting is handed back
    // through wasActive for AssignAndActivate to apply.
    auto tpl = engine::Resources::LoadTemplate(templateName);
    if (!tpl) {
        LogError("network: no template '" + templateName + "' to instantiate");
        return nullptr;
    }
    InactiveTemplate& entry = inactiveTemplates_[templateName];
    // The cached copy is remade when the loader returns a different template object for the same
    // name, so a replaced template is not served from the old copy.
    if (entry.source != tpl) {
        engine::Json root = tpl->Root();
        // A missing or non-boolean "active" counts as active. Only an explicit false makes
        // wasActive false, and such an object stays switched off after it gets its ids.
        entry.wasActive = !root.contains("active") || !root["active"].is_boolean() || root["active"].get<bool>();
        root["active"] = false;
        entry.inactive = std::make_shared<engine::Template>(templateName, std::move(root), tpl->File());
        entry.source = tpl;
    }
    *wasActive = entry.wasActive;
    return world_.Instantiate(*entry.inactive, position, rotation);
}

// Gives ids to views by position: with ids {7, 8} the first view found gets 7 and the second 8.
// Peers must therefore find the same views in the same order, inactive ones included. On false
// nothing has been assigned or registered, and the caller destroys the object.
bool NetworkSystem::AssignAndActivate(GameObject* root, const std::vector<int32_t>& ids, int32_t owner, int32_t creator,
                                      const Value& data, bool wasActive) {
    std::vector<NetworkView*> views = root->GetComponentsInChildren<NetworkView>(true);
    if (views.size() != ids.size()) {
        LogError("network: object '" + root->GetName() + "' has " + std::to_string(views.size()) +
                 " network views, the room gave " + std::to_string(ids.size()) + " ids; not built");
        return false;
    }
    // All ids are checked before the first one is assigned, so a clash on the last view does not
    // leave earlier views registered to an object about to be destroyed.
    for (size_t i = 0; i < views.size(); ++i) {
        if (NetworkView* other = FindView(ids[i]); other && other != views[i]) {
            LogError("network: view id " + std::to_string(ids[i]) + " is already in use here; object '" + root->GetName() +
                     "' not built");
            return false;
        }
    }
    for (size_t i = 0; i < views.size(); ++i) {
        views[i]->AssignNetworkIdentity(ids[i], owner, creator, data, root);
        RegisterView(*views[i]);
    }
    // Comes last, so components that start up on activation already find their view's id, owner
    // and data in place.
    if (wasActive) root->SetActive(true);
    return true;
}

void NetworkSystem::NotifyInstantiated(GameObject* root, const MessageInfo& info) {
    // Targets are collected as Refs before any callback runs, because a callback may destroy
    // components further down the list; those come back null and are skipped. Components on
    // inactive children are told as well.
    std::vector<engine::Ref<engine::Component>> targets;
    for (engine::Component* c : root->GetComponentsInChildren<engine::Component>(true))
        if (dynamic_cast<NetworkCallbacks*>(c)) targets.emplace_back(c);
    for (auto& r : targets)
        if (engine::Component* c = r.Get()) dynamic_cast<NetworkCallbacks*>(c)->OnNetworkInstantiate(info);
}

// Both public forms end here. The object is built before the room is asked, because the number of
// ids to request is counted from its views. Each failure after building destroys the object at
// once and returns null.
GameObject* NetworkSystem::InstantiateImpl(const std::string& templateName, const engine::Vector3& position,
                                           const engine::Quaternion& rotation, uint8_t group, const Value& data,
                                           bool roomOwned) {
    const char* what = roomOwned ? "InstantiateRoomObject" : "Instantiate";
    if (!InRoom()) {
        LogError(std::string("network: ") + what + "(" + templateName + "): not in a room");
        return nullptr;
    }
    if (roomOwned && !IsMasterClient()) {
        LogError(std::string("network: ") + what + "(" + templateName + "): only the master creates room objects");
        return nullptr;
    }
    bool wasActive = true;
    GameObject* go = BuildInactive(templateName, position, rotation, &wasActive);
    if (!go) return nullptr;
    const auto viewCount = static_cast<uint32_t>(go->GetComponentsInChildren<NetworkView>(true).size());
    if (viewCount == 0 || viewCount > kMaxViewsPerObject) {
        LogError(std::string("network: ") + what + "(" + templateName + "): the template needs 1 to " +
                 std::to_string(kMaxViewsPerObject) + " network views, it has " + std::to_string(viewCount));
        world_.DestroyImmediate(go);
        return nullptr;
    }
    // The offline room needs just the number of views, since no other peer has to build a copy.
    // The client also gets the template, pose, data and group.
    std::vector<int32_t> ids = offline_ ? offlineRoom_.Instantiate(viewCount, roomOwned)
                                        : client_.Instantiate(templateName, ToWireVec(position), ToWireQuat(rotation), data,
                                                              viewCount, roomOwned, group);
    if (ids.empty()) {
        LogError(std::string("network: ") + what + "(" + templateName + "): the room gave no view ids");
        world_.DestroyImmediate(go);
        return nullptr;
    }
    const int32_t local = GetLocalActor();
    // A room object belongs to kRoomOwner, so its control follows the master role, while the
    // creator is recorded as this peer in both cases.
    if (!AssignAndActivate(go, ids, roomOwned ? kRoomOwner : local, local, data, wasActive)) {
        world_.DestroyImmediate(go);
        return nullptr;
    }
    if (Verbose()) Log("network: instantiated " + templateName + " as view " + std::to_string(ids.front()));
    NotifyInstantiated(go, MessageInfo{local, GetTime()});
    return go;
}

GameObject* NetworkSystem::Instantiate(const std::string& templateName, const engine::Vector3& position,
                                       const engine::Quaternion& rotation, uint8_t group, const Value& data) {
    return InstantiateImpl(templateName, position, rotation, group, data, false);
}

GameObject* NetworkSystem::InstantiateRoomObject(const std::string& templateName, const engine::Vector3& position,
                                                 const engine::Quaternion& rotation, uint8_t group, const Value& data) {
    return InstantiateImpl(templateName, position, rotation, group, data, true);
}

// Removes the object on this peer without telling the room. The views leave the table first, so
// calls and streams for their ids stop finding them from this point on, whenever the world
// finishes the destruction.
void NetworkSystem::DestroyLocal(GameObject* root) {
    if (!root) return;
    for (NetworkView* v : root->GetComponentsInChildren<NetworkView>(true)) UnregisterView(*v);
    world_.Destroy(root);
}

// Objects without a networked view are simply destroyed in the world. Otherwise the whole
// instantiated object goes, even when a child of it was passed in, and only its controller may do
// this.
bool NetworkSystem::Destroy(GameObject* go) {
    if (!go) return false;
    NetworkView* view = go->GetComponentInChildren<NetworkView>(true);
    if (!view || view->viewId == 0) {
        world_.Destroy(go);
        return true;
    }
    GameObject* root = view->InstantiationRoot() ? view->InstantiationRoot() : &view->gameObject();
    if (!IsMine(*view)) {
        LogError("network: Destroy(" + root->GetName() + "): view " + std::to_string(view->viewId) +
                 " is controlled by actor " + std::to_string(ControllerOf(*view)) + ", not by this peer");
        return false;
    }
    const bool ok = offline_ ? offlineRoom_.Destroy(view->viewId) : client_.Destroy(view->viewId);
    if (!ok) {
        LogError("network: Destroy(" + root->GetName() + "): not in a room");
        return false;
    }
    // The local copy goes right away instead of waiting for the room. Should the room report the
    // destroy back, OnDestroy finds no view and does nothing.
    DestroyLocal(root);
    return true;
}

void NetworkSystem::DestroyNetworkedObjects(bool includeScene) {
    // Roots are collected first because DestroyLocal erases entries from views_, which must not
    // happen while the table is being walked. An object with three views is found three times but
    // listed once.
    std::vector<GameObject*> roots;
    for (const auto& [id, v] : views_) {
        GameObject* root = v->InstantiationRoot();
        // Views placed in a scene have no instantiation root, so with includeScene false they
        // survive leaving a room or losing the connection.
        if (!root && includeScene) root = &v->gameObject();
        if (root && std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    for (GameObject* r : roots) DestroyLocal(r);
}

// ---- calls, events, time -------------------------------------------------------------

bool NetworkSystem::SendRemoteCall(NetworkView& view, const std::string& method, RpcTarget target, int32_t targetActor,
                                   Array args) {
    // Counted before any check, so refused calls count too. Incoming calls, events and object
    // messages raise the same counter; streams do not.
    ++reliableTraffic_;
    if (method.empty() || method.size() > kMaxMethodNameBytes) {
        LogError("network: remote call with a method name of " + std::to_string(method.size()) + " bytes refused");
        return false;
    }
    if (logLevel == NetworkLogLevel::Full)
        Log("network: call " + method + " on view " + std::to_string(view.viewId) + " " + Value(args).ToString());
    if (view.viewId == 0) {
        // Never networked: the offline rules, on this view alone.
        RemoteCallInfo info{0, method, std::move(args), GetLocalActor(), GetTime()};
        // This peer stands in for everyone: direct targets run inside this call, the "ViaServer"
        // ones wait for BeginFrame as a server's echo would, and "Others" has nobody to reach,
        // which counts as success. The target actor is not looked at.
        switch (target) {
            case RpcTarget::All:
            case RpcTarget::AllBuffered:
            case RpcTarget::MasterClient:
            case RpcTarget::Player: view.DeliverRemoteCall(info); return true;
            case RpcTarget::AllViaServer:
            case RpcTarget::AllBufferedViaServer: localCalls_.emplace_back(engine::Ref<NetworkView>(&view), std::move(info)); return true;
            case RpcTarget::Others:
            case RpcTarget::OthersBuffered: return true;
        }
        return false;
    }
    if (!InRoom()) {
        LogWarning("network: remote call " + method + " on view " + std::to_string(view.viewId) + ": not in a room");
        return false;
    }
    return offline_ ? offlineRoom_.RemoteCall(view.viewId, method, target, args, targetActor)
                    : client_.RemoteCall(view.viewId, method, target, args, targetActor);
}

bool NetworkSystem::RaiseEvent(uint8_t code, const Value& content, const RaiseEventOptions& options) {
    const bool ok = offline_ ? offlineRoom_.RaiseEvent(code, content, options) : client_.RaiseEvent(code, content, options);
    if (!ok) LogWarning("network: event " + std::to_string(code) + " not raised: not in a room");
    return ok;
}

double NetworkSystem::GetTime() const { return offline_ ? offlineRoom_.GetRoomTime() : client_.GetRoomTime(); }

void NetworkSystem::SetMessageQueueRunning(bool running) {
    // The flag gates the local call queue and the streams, and the two rooms hold their own
    // messages, so all of them have to change together.
    running_ = running;
    client_.SetPaused(!running);
    offlineRoom_.SetPaused(!running);
}

// Call this before the load starts. The scene's existence is checked first, because delivery
// resumes only when a scene of that name has loaded, and a missing one would hold the messages for
// good.
bool NetworkSystem::HoldMessagesUntilSceneLoaded(const std::string& sceneName) {
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined counts as a missing
    // scene.
    if (!std::filesystem::exists(engine::Resources::ScenePath(sceneName), ec)) {
        LogError("network: no scene '" + sceneName + "' to load for the room");
        return false;
    }
    if (automaticallySyncScene && IsMasterClient()) roomScene_ = sceneName;
    awaitedScene_ = sceneName;
    SetMessageQueueRunning(false);
    if (Verbose()) Log("network: messages held until scene " + sceneName + " is loaded");
    return true;
}

// ---- views ---------------------------------------------------------------------------

NetworkView* NetworkSystem::FindView(int32_t viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : it->second;
}

void NetworkSystem::RegisterView(NetworkView& view) {
    if (view.viewId == 0) return;
    // The first view to claim an id keeps it. Registering the same view again changes nothing, so
    // waking and id assignment may both do it.
    auto [it, fresh] = views_.try_emplace(view.viewId, &view);
    if (!fresh && it->second != &view) {
        LogError("network: two network views with id " + std::to_string(view.viewId) + " ('" + it->second->GetName() +
                 "' and '" + view.GetName() + "'); the second gets no remote calls");
    }
}

void NetworkSystem::UnregisterView(const NetworkView& view) {
    auto it = views_.find(view.viewId);
    // The pointer is compared as well as the id, so destroying a duplicate that lost the claim
    // does not remove the view that holds it.
    if (it != views_.end() && it->second == &view) views_.erase(it);
}

bool NetworkSystem::IsMine(const NetworkView& view) const {
    // A view without an id is unknown to the room and counts as this peer's own.
    if (view.viewId == 0) return true;
    return offline_ ? offlineRoom_.IsMine(view.viewId) : client_.IsMine(view.viewId);
}

// Returns the actor allowed to drive the view. Room-owned views resolve to the current master at
// each call, so a master change needs no update of the views. A negative owner, meaning the room
// has none for this id, gives 0.
int32_t NetworkSystem::ControllerOf(const NetworkView& view) const {
    if (view.viewId == 0) return GetLocalActor();
    const int32_t owner = offline_ ? offlineRoom_.GetViewOwner(view.viewId) : client_.GetViewOwner(view.viewId);
    if (owner < 0) return 0;
    return owner == kRoomOwner ? GetMasterActor() : owner;
}

void NetworkSystem::SendStreams() {
    // Streams leave on the room's send grid (RoomClient::NextSendTick), so they wait for the
    // room clock, which the first clock probe after connecting sets, before a room can be joined.
    if (offline_ || !running_ || !client_.IsInRoom() || !client_.HasRoomTime()) return;
    // Due views are gathered before any is written, which keeps the components' own code, run by
    // WriteStream, out of the walk over views_.
    const double now = client_.GetRoomTime();
    std::vector<NetworkView*> due;
    for (const auto& [id, v] : views_) {
        if (!v->gameObject().activeInHierarchy() || v->sendRate <= 0 || now < v->nextStreamAt_) continue;
        if (!client_.IsMine(id)) continue;
        due.push_back(v);
    }
    // Sorted by id so that the sending order does not depend on how the table is laid out.
    std::sort(due.begin(), due.end(), [](const NetworkView* a, const NetworkView* b) { return a->viewId < b->viewId; });
    const MessageInfo info{GetLocalActor(), GetTime()};
    for (NetworkView* v : due) {
        // A sendRate of 10 asks for the next tick on a 0.1 s grid. The time is set before writing,
        // so a view with nothing to send also waits for its next turn.
        v->nextStreamAt_ = client_.NextSendTick(1.0 / v->sendRate, now);
        Array state;
        if (v->WriteStream(state, info)) client_.SendStream(v->viewId, state);
    }
}

// ---- what the room tells us ----------------------------------------------------------

void NetworkSystem::Notify(const std::function<void(NetworkCallbacks&)>& f) {
    // Receivers are fixed before the first callback, so components created by a callback miss this
    // one. Each is checked again just before its turn, since an earlier callback may have
    // destroyed or disabled it.
    std::vector<engine::Ref<engine::Component>> targets;
    for (GameObject* go : world_.AllObjects(false))
        for (const auto& c : go->Components())
            if (c->IsActiveAndEnabled() && dynamic_cast<NetworkCallbacks*>(c.get())) targets.emplace_back(c.get());
    for (auto& r : targets) {
        engine::Component* c = r.Get();
        if (c && c->IsActiveAndEnabled()) f(*dynamic_cast<NetworkCallbacks*>(c));
    }
}

void NetworkSystem::OnConnected() {
    if (Verbose()) Log("network: connected" + std::string(offline_ ? " (offline mode)" : ""));
    Notify([](NetworkCallbacks& c) { c.OnConnectedToMaster(); });
}

void NetworkSystem::OnConnectFailed(const DisconnectInfo& info) {
    LogWarning("network: connection attempt failed: " + info.message);
    Notify([&](NetworkCallbacks& c) { c.OnFailedToConnect(info); });
}

void NetworkSystem::OnDisconnected(const DisconnectInfo& info) {
    createPending_ = false;
    // The networked objects are removed before the callbacks, so handlers find the views already
    // out of the table. A disconnect this peer asked for skips OnConnectionFail.
    DestroyNetworkedObjects(false);
    if (info.cause != DisconnectCause::Requested) {
        LogWarning("network: connection lost: " + info.message);
        Notify([&](NetworkCallbacks& c) { c.OnConnectionFail(info); });
    } else if (Verbose()) {
        Log("network: disconnected");
    }
    Notify([&](NetworkCallbacks& c) { c.OnDisconnected(info); });
}

void NetworkSystem::OnJoinedRoom() {
    ++reliableTraffic_;
    if (Verbose()) {
        Log("network: joined room " + GetRoomName() + " as actor " + std::to_string(GetLocalActor()) + " with " +
            std::to_string(GetRoomPlayerCount()) + " player(s)");
    }
    // CreateRoom leaves the pending flag; for JoinOrCreateRoom the client is asked whether the
    // server made a new room. Either way OnCreatedRoom goes out before OnJoinedRoom.
    if (createPending_ || (!offline_ && client_.CreatedCurrentRoom())) {
        createPending_ = false;
        Notify([](NetworkCallbacks& c) { c.OnCreatedRoom(); });
    }
    Notify([](NetworkCallbacks& c) { c.OnJoinedRoom(); });
}

void NetworkSystem::OnJoinRandomFailed(ErrorCode code, const std::string& message) {
    // No open room is an answer, not a refusal; anything else turned this peer away.
    if (code == ErrorCode::NoMatchingRoom || code == ErrorCode::RoomFull || code == ErrorCode::RoomClosed) {
        if (Verbose()) Log("network: no random room to join: " + message);
    } else {
        LogWarning(std::string("network: the room server refused to place this player: ") + message + " (" +
                   ErrorCodeName(code) + ")");
    }
    // Sent in both cases; the distinction above affects only how loudly it is logged.
    Notify([&](NetworkCallbacks& c) { c.OnJoinRandomFailed(code, message); });
}

void NetworkSystem::OnCreateRoomFailed(ErrorCode code, const std::string& message) {
    createPending_ = false;
    LogWarning("network: creating a room failed: " + message);
    Notify([&](NetworkCallbacks& c) { c.OnCreateRoomFailed(code, message); });
}

void NetworkSystem::OnLeftRoom() {
    ++reliableTraffic_;
    DestroyNetworkedObjects(false);
    Notify([](NetworkCallbacks& c) { c.OnLeftRoom(); });
}

void NetworkSystem::OnPlayerEntered(const RoomPlayer& p) {
    ++reliableTraffic_;
    const NetworkPlayer player = MakePlayer(p);
    if (Verbose()) Log("network: player " + std::to_string(p.actor) + " '" + p.nickname + "' entered the room");
    Notify([&](NetworkCallbacks& c) { c.OnPlayerConnected(player); });
}

void NetworkSystem::OnPlayerLeft(const RoomPlayer& p) {
    ++reliableTraffic_;
    NetworkPlayer player = MakePlayer(p);
    // The room may still name the leaver as master at this moment, so the flag is cleared;
    // OnMasterClientSwitched announces the successor.
    player.isMaster = false;
    if (Verbose()) Log("network: player " + std::to_string(p.actor) + " '" + p.nickname + "' left the room");
    Notify([&](NetworkCallbacks& c) { c.OnPlayerDisconnected(player); });
}

void NetworkSystem::OnPlayerPropertiesChanged(const RoomPlayer& p, const Table& changes) {
    ++reliableTraffic_;
    const NetworkPlayer player = MakePlayer(p);
    Notify([&](NetworkCallbacks& c) { c.OnPlayerPropertiesChanged(player, changes); });
}

void NetworkSystem::OnMasterChanged(int32_t master) {
    ++reliableTraffic_;
    NetworkPlayer player;
    if (auto p = FindPlayer(master)) player = *p;
    // Set even when the player is not in the list, so handlers still receive a valid actor number,
    // with an empty nickname and no properties.
    player.actor = master;
    if (Verbose()) Log("network: actor " + std::to_string(master) + " is the master now");
    Notify([&](NetworkCallbacks& c) { c.OnMasterClientSwitched(player); });
}

void NetworkSystem::OnInstantiate(const InstantiateInfo& info) {
    ++reliableTraffic_;
    if (info.viewIds.empty()) return;
    // The first view id identifies the whole object. A repeated message for one that exists here
    // is ignored instead of building a second copy.
    if (FindView(info.viewIds.front())) {
        LogWarning("network: object " + std::to_string(info.viewIds.front()) + " exists already; instantiation ignored");
        return;
    }
    bool wasActive = true;
    GameObject* go = BuildInactive(info.templateName, FromWire(info.position), FromWire(info.rotation), &wasActive);
    if (!go) return;
    if (!AssignAndActivate(go, info.viewIds, info.owner, info.creator, info.data, wasActive)) {
        world_.DestroyImmediate(go);
        return;
    }
    if (logLevel == NetworkLogLevel::Full)
        Log("network: built " + info.templateName + " as view " + std::to_string(info.viewIds.front()) + " of actor " +
            std::to_string(info.creator));
    // Uses the creator and the server's time from the message, not this peer's own, so handlers
    // can tell how long ago the object was made.
    NotifyInstantiated(go, MessageInfo{info.creator, info.serverTime});
}

void NetworkSystem::OnDestroy(int32_t viewId, int32_t) {
    ++reliableTraffic_;
    NetworkView* v = FindView(viewId);
    if (!v) return;  // never built here (its template failed), or already gone
    DestroyLocal(v->InstantiationRoot() ? v->InstantiationRoot() : &v->gameObject());
}

void NetworkSystem::OnRemoteCall(const RemoteCallInfo& call) {
    ++reliableTraffic_;
    NetworkView* v = FindView(call.viewId);
    if (!v) {
        LogWarning("network: remote call " + call.method + " for unknown view " + std::to_string(call.viewId) +
                   " from actor " + std::to_string(call.sender) + " dropped");
        return;
    }
    v->DeliverRemoteCall(call);
}

void NetworkSystem::OnEvent(const RoomEventInfo& e) {
    ++reliableTraffic_;
    // The copy keeps the loop valid if a handler appends to the shared list; the new handler first
    // hears the next event.
    const auto handlers = EventCallbacks();  // a handler may add another
    for (const auto& h : handlers) {
        if (!h) continue;
        // A failing handler must not stop the pump: the other handlers and messages carry on.
        try {
            h(e.code, e.payload, e.sender);
        } catch (const std::exception& ex) {
            LogError("network: event " + std::to_string(e.code) + " from actor " + std::to_string(e.sender) +
                     ": a handler failed: " + ex.what());
        }
    }
}

void NetworkSystem::OnStream(const StreamInfo& s) {
    NetworkView* v = FindView(s.viewId);
    if (!v) return;  // streams are unreliable and may outrun a destroy
    // Control may have moved while a stream was on its way, so late data from the former
    // controller is dropped instead of overwriting the new one's state.
    if (s.sender != ControllerOf(*v)) {
        if (logLevel == NetworkLogLevel::Full)
            Log("network: stream for view " + std::to_string(s.viewId) + " from actor " + std::to_string(s.sender) +
                ", who does not control it, dropped");
        return;
    }
    v->DeliverStream(s);
}

void NetworkSystem::OnError(OpCode request, ErrorCode code, const std::string& message) {
    LogWarning(std::string("network: the room server refused ") + OpCodeName(request) + ": " + message + " (" +
               ErrorCodeName(code) + ")");
    Notify([&](NetworkCallbacks& c) { c.OnOperationRefused(request, code, message); });
}

}  // namespace vx::room
