#pragma once
// NetworkMessageCallback: a relay listener, taking one NetworkMessage. It is a listener type
// of its own on the hub (not Callback<NetworkMessage>), identified like a Callback: by
// (receiver, method), by the function, or by an explicit key for a lambda.
//
//     NetworkMessageDispatcher::AddNetworkEventListener("RoundStarted",
//         NetworkMessageCallback(this, &Scoreboard::OnRoundStarted));

#include "core/Callback.h"
#include "net/NetworkMessage.h"

namespace VexScripts::Networking {

class NetworkMessageCallback {
public:
    NetworkMessageCallback() = default;
    template <class C, class M>
        requires std::is_member_function_pointer_v<M> && std::is_invocable_v<M, C*, const NetworkMessage&>
    NetworkMessageCallback(C* receiver, M method) : cb_(receiver, method) {}
    explicit NetworkMessageCallback(void (*function)(NetworkMessage)) : cb_(function) {}
    template <class F>
    NetworkMessageCallback(const void* key, F&& functor) : cb_(key, std::forward<F>(functor)) {}

    void operator()(const NetworkMessage& m) const { cb_(m); }
    explicit operator bool() const { return static_cast<bool>(cb_); }
    friend bool operator==(const NetworkMessageCallback& a, const NetworkMessageCallback& b) { return a.cb_ == b.cb_; }

private:
    Events::Callback<NetworkMessage> cb_;
};

}  // namespace VexScripts::Networking
