#pragma once
// NetworkView: the network identity of a scene object: a view id, an owner, and the remote
// calls and streamed state of the object's components.
//
//   class CarHealth : public engine::Component {
//       void Awake() override {
//           view_ = GetComponent<room::NetworkView>();
//           view_->RegisterRpc("OnReduceHealth", this, &CarHealth::OnReduceHealth);
//       }
//       void OnReduceHealth(float damage, const room::MessageInfo& info) { ... }  // info optional
//       void TakeHit(float damage) {
//           if (view_->IsMine()) view_->RemoteCall("OnReduceHealth", room::RpcTarget::AllBufferedViaServer, damage);
//           else view_->RemoteCallTo(view_->GetOwnerActor(), "OnInformReduceHealth", damage);
//       }
//   };
//
// Remote calls. A component registers its methods by name (usually in Awake). An incoming call
// runs every method registered under its name on this view, with the arguments converted
// exactly (WireConvert.h: a float parameter takes only a Float). A call whose argument count
// or types do not match a method, for a name nothing registered, or for a view this peer does
// not have, is logged and dropped; the other methods and calls carry on. Methods run on the
// main thread, inside the room layer's pump in BeginFrame; calls with the targets All and
// AllBuffered (and a call to this peer alone) run on the sender at once, inside RemoteCall.
// Registered methods run whether or not their component is enabled, as long as it lives.
//
// Streaming. Components that implement NetworkStreamObserver and are listed in `observed`
// (by type name; empty: every observer on this object) are written by the view's controller
// `sendRate` times per second on the room's send grid of room-clock ticks (in EndFrame, after
// the frame's updates; see RoomClient::NextSendTick), and read
// on every other peer when the state arrives. A state of the wrong shape (count or types) is
// logged and dropped before any component reads it.
//
// Ownership. A view made by Network::Instantiate is owned by its creator; a room-owned one
// (Network::InstantiateRoomObject) and a view placed in a scene (viewId 1..9999 set in the
// scene file) belong to the room and are controlled by the current master, so they move to
// the new master when the master leaves. IsMine: this peer controls the view.
//
// A view with id 0 was never networked (made in code or by a plain engine Instantiate): it is
// treated as this peer's own and its calls loop back locally with the offline rules, so
// components work the same in tests without a room.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "roomservice/MessageInfo.h"
#include "roomservice/NetworkStreamObserver.h"
#include "roomservice/Protocol.h"
#include "roomservice/RoomClientListener.h"
#include "roomservice/WireConvert.h"

namespace vx::room {

class NetworkSystem;

namespace detail {
template <class... P>
struct LastIsInfo : std::false_type {};
template <class P>
struct LastIsInfo<P> : std::is_same<std::decay_t<P>, MessageInfo> {};
template <class P0, class P1, class... Rest>
struct LastIsInfo<P0, P1, Rest...> : LastIsInfo<P1, Rest...> {};
}  // namespace detail

class NetworkView : public engine::Component {
    VX_TYPE(NetworkView, engine::Component)
public:
    // Scene views: 1..9999, unique in the scene, the same on every peer. 0 in templates:
    // Network::Instantiate gives the id.
    int viewId = 0;
    // Stream sends per second of real time while this peer controls the view.
    float sendRate = 20;
    // Type names of the streamed components, in stream order; empty: every component of this
    // object that implements NetworkStreamObserver, in component order.
    std::vector<std::string> observed;

    int32_t GetViewId() const { return viewId; }
    // The owner's actor number; kRoomOwner (0) for room-owned and scene views.
    int32_t GetOwnerActor() const { return owner_; }
    int32_t GetCreatorActor() const { return creator_; }
    bool IsRoomOwned() const { return viewId != 0 && owner_ == kRoomOwner; }
    bool IsSceneView() const { return viewId > 0 && viewId < kViewIdsPerActor; }
    // This peer controls the view: owns it, or is master and the view is room-owned; always
    // true for a view with id 0.
    bool IsMine() const;
    // The actor that controls the view now (the master for room-owned ones), 0 when unknown.
    int32_t GetControllerActor() const;
    // The data passed to Network::Instantiate (null when none).
    const Value& GetInstantiationData() const { return data_; }

    // Registers `method` of `receiver` (a component or other engine object) under `name`.
    // Parameters: any of the WireConvert types, by value or const reference, optionally
    // followed by a MessageInfo. Registering the same receiver under a name again replaces
    // its method.
    template <class C, class R, class... P>
    void RegisterRpc(const std::string& name, C* receiver, R (C::*method)(P...));
    template <class C, class R, class... P>
    void RegisterRpc(const std::string& name, C* receiver, R (C::*method)(P...) const);
    void UnregisterRpc(const std::string& name, const engine::Object* receiver);
    bool HasRpc(const std::string& name) const;

    // Sends a call of `method` with `args` to `target` (RpcTarget::Player: use RemoteCallTo).
    // False, with the reason logged, when it cannot be sent (not in a room, no view id, ...).
    template <class... A>
    bool RemoteCall(const std::string& method, RpcTarget target, const A&... args) {
        return SendCall(method, target, 0, Array{ToWire(args)...});
    }
    // Sends a call to the one player `actor` (the target "one player").
    template <class... A>
    bool RemoteCallTo(int32_t actor, const std::string& method, const A&... args) {
        return SendCall(method, RpcTarget::Player, actor, Array{ToWire(args)...});
    }
    bool SendCall(const std::string& method, RpcTarget target, int32_t targetActor, Array args);

    // Adds a streamed component after the observed list was resolved (at Awake).
    void AddObserved(engine::Component* component);
    std::vector<engine::Component*> ObservedComponents() const;

    void Awake() override;
    void OnDestroy() override;
    ~NetworkView() override;
    static void Describe(engine::Describer<NetworkView>& d);

    // Room-layer internals (NetworkSystem).
    void AssignNetworkIdentity(int32_t id, int32_t owner, int32_t creator, Value data, engine::GameObject* root);
    void DeliverRemoteCall(const RemoteCallInfo& call);
    void DeliverStream(const StreamInfo& stream);
    // Writes the observed state; false when nothing is observed.
    bool WriteStream(Array& out, const MessageInfo& info);
    engine::GameObject* InstantiationRoot() const { return root_.Get(); }
    double nextStreamAt_ = 0;  // room time of the next stream send, seconds

private:
    struct Handler {
        std::string name;
        engine::Ref<engine::Object> receiver;
        std::vector<std::optional<ValueType>> params;  // nullopt: any type (a Value parameter)
        std::function<void(const Array&, const MessageInfo&)> invoke;  // types already checked
    };

    template <class C, class F, class... P>
    void AddHandler(const std::string& name, C* receiver, F method);
    template <class F, class C, class Tuple, size_t... I>
    static void Invoke(C* receiver, F method, const Array& args, const MessageInfo& info, std::index_sequence<I...>);
    void PutHandler(Handler h);
    bool Matches(const Handler& h, const Array& args) const;

    std::vector<Handler> handlers_;
    std::vector<engine::Ref<engine::Component>> observers_;
    bool observersResolved_ = false;
    int32_t owner_ = kRoomOwner;
    int32_t creator_ = 0;
    Value data_;
    engine::Ref<engine::GameObject> root_;
    int ownerShown_ = 0;  // --inspect copies
    bool mineShown_ = false;
    friend class NetworkSystem;
};

template <class F, class C, class Tuple, size_t... I>
void NetworkView::Invoke(C* receiver, F method, const Array& args, const MessageInfo& info, std::index_sequence<I...>) {
    // The types were checked against the registration before the call: every Read succeeds.
    std::tuple<std::tuple_element_t<I, Tuple>...> converted{};
    (WireConvert<std::tuple_element_t<I, Tuple>>::Read(args[I], std::get<I>(converted)), ...);
    if constexpr (std::tuple_size_v<Tuple> > sizeof...(I)) {
        (receiver->*method)(std::move(std::get<I>(converted))..., info);
    } else {
        (void)info;
        (void)args;
        (receiver->*method)(std::move(std::get<I>(converted))...);
    }
}

template <class C, class F, class... P>
void NetworkView::AddHandler(const std::string& name, C* receiver, F method) {
    static_assert(std::is_base_of_v<engine::Object, C>, "remote call receivers are components or other engine objects");
    using Tuple = std::tuple<std::decay_t<P>...>;
    constexpr bool withInfo = detail::LastIsInfo<P...>::value;
    constexpr size_t argCount = sizeof...(P) - (withInfo ? 1 : 0);
    Handler h;
    h.name = name;
    h.receiver.Reset(receiver);
    [&]<size_t... I>(std::index_sequence<I...>) {
        (h.params.push_back(WireConvert<std::tuple_element_t<I, Tuple>>::kAnyType
                                ? std::nullopt
                                : std::optional<ValueType>(WireConvert<std::tuple_element_t<I, Tuple>>::kType)),
         ...);
    }(std::make_index_sequence<argCount>{});
    engine::Ref<engine::Object> alive(receiver);
    h.invoke = [receiver, method, alive](const Array& args, const MessageInfo& info) {
        if (!alive) return;
        Invoke<F, C, Tuple>(receiver, method, args, info, std::make_index_sequence<argCount>{});
    };
    PutHandler(std::move(h));
}

template <class C, class R, class... P>
void NetworkView::RegisterRpc(const std::string& name, C* receiver, R (C::*method)(P...)) {
    AddHandler<C, R (C::*)(P...), P...>(name, receiver, method);
}

template <class C, class R, class... P>
void NetworkView::RegisterRpc(const std::string& name, C* receiver, R (C::*method)(P...) const) {
    AddHandler<C, R (C::*)(P...) const, P...>(name, receiver, method);
}

}  // namespace vx::room
