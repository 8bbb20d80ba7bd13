/*
 * Runs a view's end of remote calls and streamed state, between NetworkSystem and the components
 * of the object. Awake registers a view that has an id, so AssignNetworkIdentity must run before
 * it on objects built from templates. Incoming calls go through the handler list, matched by name
 * and exact argument types. Outgoing and incoming streams share one observer list, resolved on
 * first use, whose order is the layout of the data. Handlers and observers are weakly held, and
 * entries whose object is gone are skipped when the lists are used.
 */
#include "roomservice/NetworkView.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "roomservice/NetworkSystem.h"

namespace vx::room {

using engine::Debug::LogWarning;

namespace {
// Parameters without a fixed type print as "any", so a Float followed by a Value parameter shows
// the Float's name, then "any".
std::string Signature(const std::vector<std::optional<ValueType>>& params) {
    std::string s = "(";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i) s += ", ";
        s += params[i] ? std::string(ValueTypeName(*params[i])) : "any";
    }
    return s + ")";
}

std::string Signature(const Array& args) {
    std::string s = "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) s += ", ";
        s += ValueTypeName(args[i].GetType());
    }
    return s + ")";
}
}  // namespace

void NetworkView::Describe(engine::Describer<NetworkView>& d) {
    // The cast makes the product a double, so the upper limit is not computed in integers.
    d.Field("viewId", &NetworkView::viewId).Range(0, kMaxActorNumber * static_cast<double>(kViewIdsPerActor));
    d.Field("sendRate", &NetworkView::sendRate).Range(0, 100);
    d.Field("observed", &NetworkView::observed);
    d.Field("ownerActor", &NetworkView::ownerShown_).InspectOnly();
    d.Field("isMine", &NetworkView::mineShown_).InspectOnly();
}

bool NetworkView::IsMine() const {
    // Tested before the system lookup, so a never-networked view counts as this peer's own even
    // without a world.
    if (viewId == 0) return true;
    NetworkSystem* s = NetworkSystem::Find();
    return s && s->IsMine(*this);
}

int32_t NetworkView::GetControllerActor() const {
    NetworkSystem* s = NetworkSystem::Find();
    return s ? s->ControllerOf(*this) : 0;
}

void NetworkView::Awake() {
    if (viewId != 0) {
        // Ids below kViewIdsPerActor belong to the scene, so the owner is reset to the room
        // whatever was set before.
        if (IsSceneView()) owner_ = kRoomOwner;
        NetworkSystem::Get().RegisterView(*this);
    }
    ownerShown_ = owner_;
    mineShown_ = IsMine();
}

void NetworkView::OnDestroy() {
    // Find, not Get: tearing down a view must not create a system just to unregister from it.
    if (NetworkSystem* s = NetworkSystem::Find()) s->UnregisterView(*this);
}

NetworkView::~NetworkView() {
    // Destroyed with its world: the system (owned by the world) outlives its objects.
    if (engine::World* w = engine::World::TryCurrent())
        if (auto* s = w->GetSystem<NetworkSystem>()) s->UnregisterView(*this);
}

// Only stores the identity; the view becomes findable by id when Awake registers it. Called after
// Awake, it would leave the system's registry without the new id.
void NetworkView::AssignNetworkIdentity(int32_t id, int32_t owner, int32_t creator, Value data, engine::GameObject* root) {
    viewId = id;
    owner_ = owner;
    creator_ = creator;
    data_ = std::move(data);
    root_.Reset(root);
    ownerShown_ = owner_;
}

// Name and receiver together form the key. A repeat replaces the entry in place and keeps its
// position in the run order; the same name on another receiver is appended, so both run.
void NetworkView::PutHandler(Handler h) {
    for (Handler& existing : handlers_) {
        if (existing.name == h.name && existing.receiver.Get() == h.receiver.Get()) {
            existing = std::move(h);
            return;
        }
    }
    handlers_.push_back(std::move(h));
}

void NetworkView::UnregisterRpc(const std::string& name, const engine::Object* receiver) {
    std::erase_if(handlers_, [&](const Handler& h) { return h.name == name && h.receiver.Get() == receiver; });
}

bool NetworkView::HasRpc(const std::string& name) const {
    return std::any_of(handlers_.begin(), handlers_.end(), [&](const Handler& h) { return h.name == name && h.receiver; });
}

bool NetworkView::Matches(const Handler& h, const Array& args) const {
    // The count is compared first, which keeps the indexing below in bounds: one Float parameter
    // rejects two Floats here.
    if (h.params.size() != args.size()) return false;
    for (size_t i = 0; i < args.size(); ++i)
        if (h.params[i] && *h.params[i] != args[i].GetType()) return false;
    return true;
}

bool NetworkView::SendCall(const std::string& method, RpcTarget target, int32_t targetActor, Array args) {
    return NetworkSystem::Get().SendRemoteCall(*this, method, target, targetActor, std::move(args));
}

void NetworkView::DeliverRemoteCall(const RemoteCallInfo& call) {
    const MessageInfo info{call.sender, call.serverTime};
    // A handler may register or unregister others: run the ones present now.
    std::vector<Handler> matching;
    // Tells an unknown name from a known one with the wrong arguments; the latter has already been
    // logged per handler, so no second warning follows.
    bool named = false;
    for (const Handler& h : handlers_) {
        if (h.name != call.method || !h.receiver) continue;
        named = true;
        if (Matches(h, call.args)) {
            matching.push_back(h);
        } else {
            LogWarning("network: remote call " + call.method + Signature(call.args) + " on view " + std::to_string(viewId) +
                       " from actor " + std::to_string(call.sender) + " does not match " + h.receiver->GetType().name + "." +
                       call.method + Signature(h.params) + "; dropped");
        }
    }
    if (!named) {
        LogWarning("network: remote call " + call.method + " on view " + std::to_string(viewId) + " ('" + GetName() +
                   "') from actor " + std::to_string(call.sender) + ": no such method; dropped");
        return;
    }
    for (const Handler& h : matching) {
        // A failing method must not stop the pump: the other methods and calls carry on.
        try {
            // An earlier handler in this loop may have destroyed a later receiver; the stored
            // callable checks that its receiver is alive and does nothing otherwise.
            h.invoke(call.args, info);
        } catch (const std::exception& ex) {
            engine::Debug::LogError("network: remote call " + call.method + " on view " + std::to_string(viewId) +
                                    " failed: " + ex.what());
        }
    }
}

std::vector<engine::Component*> NetworkView::ObservedComponents() const {
    auto& self = const_cast<NetworkView&>(*this);
    if (!observersResolved_) {
        // Resolution happens once per view, so unknown names are logged once, and components added
        // to the object later join only through AddObserved.
        self.observersResolved_ = true;
        if (observed.empty()) {
            for (const auto& c : gameObject().Components())
                if (dynamic_cast<NetworkStreamObserver*>(c.get())) self.observers_.emplace_back(c.get());
        } else {
            for (const std::string& type : observed) {
                engine::Component* found = nullptr;
                // The scan runs to the end, so with several components of this type the last one
                // is taken.
                for (const auto& c : gameObject().Components())
                    if (c->GetType().name == type && dynamic_cast<NetworkStreamObserver*>(c.get())) found = c.get();
                if (found) {
                    self.observers_.emplace_back(found);
                } else {
                    engine::Debug::LogError("network: view '" + GetName() + "' observes " + type +
                                            ", which is not a streamed component of its object");
                }
            }
        }
    }
    // Destroyed observers drop out while the rest keep their order. The stream gets shorter, so a
    // peer that still has the component sees a different shape if it wrote values.
    std::vector<engine::Component*> out;
    for (const auto& r : observers_)
        if (engine::Component* c = r.Get()) out.push_back(c);
    return out;
}

void NetworkView::AddObserved(engine::Component* component) {
    if (!component || !dynamic_cast<NetworkStreamObserver*>(component)) {
        engine::Debug::LogError("network: AddObserved needs a component that implements NetworkStreamObserver");
        return;
    }
    // Resolves the list first so the new component goes last. Pushed before that, it would precede
    // the listed ones and change the stream order, which must agree between peers.
    ObservedComponents();
    observers_.emplace_back(component);
}

bool NetworkView::WriteStream(Array& out, const MessageInfo& info) {
    const auto comps = ObservedComponents();
    // Returns before touching the output, so the caller's array is unchanged when nothing is
    // observed.
    if (comps.empty()) return false;
    StreamBuffer stream;
    for (engine::Component* c : comps) dynamic_cast<NetworkStreamObserver*>(c)->OnSerializeView(stream, info);
    out = stream.TakeValues();
    return true;
}

void NetworkView::DeliverStream(const StreamInfo& s) {
    const auto comps = ObservedComponents();
    if (comps.empty()) return;
    const MessageInfo info{s.sender, s.serverTime};
    // The shape this peer's components write tells what they will read.
    Array expected;
    // A trial write: OnSerializeView runs here in writing mode on the receiving peer too, then
    // again below to read. Observers must therefore tolerate being asked to write when no send
    // follows.
    WriteStream(expected, info);
    // A size mismatch also keeps the loop from starting: with three values expected and two
    // received, the missing third is never indexed.
    bool same = expected.size() == s.data.size();
    for (size_t i = 0; same && i < expected.size(); ++i) same = expected[i].GetType() == s.data[i].GetType();
    if (!same) {
        LogWarning("network: stream for view " + std::to_string(viewId) + " from actor " + std::to_string(s.sender) +
                   " has the shape " + Signature(s.data) + ", expected " + Signature(expected) + "; dropped");
        return;
    }
    // Reads with the same component list as the trial write, so each observer meets its values at
    // the position where it wrote them.
    StreamBuffer stream(s.data);
    for (engine::Component* c : comps) dynamic_cast<NetworkStreamObserver*>(c)->OnSerializeView(stream, info);
}

VX_REGISTER(NetworkView)

}  // namespace vx::room
