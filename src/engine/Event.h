#pragma once
// Event<Args...>: an editor-bindable event. Scenes bind it to methods by name:
//   "onClick": [{"target": "Canvas/Settings", "component": "SettingsManager", "method": "Reset"}]
// A binding passes the event's arguments on, or a fixed "arg" from the JSON, or nothing to a
// method without parameters. Code adds listeners with AddListener and removes them by id.
// Invoke calls the bindings, then the code listeners, as they were when Invoke began; a
// binding whose target is destroyed is skipped.

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/FieldCodec.h"

namespace vx::engine {

struct PersistentCall {
    Ref<Object> target;           // the component, or the GameObject for its own methods
    std::string component;        // type name; empty for GameObject methods
    std::string method;
    const MethodInfo* info = nullptr;
    bool hasArg = false;
    std::any arg;
    Json argJson;                 // as written, for saving and --inspect
};

// Binds and checks one call against the event's argument types. Throws LoadError.
PersistentCall ReadPersistentCall(const Json& j, const std::vector<std::type_index>& eventArgs, LoadContext& c);
Json WritePersistentCall(const PersistentCall& p, SaveContext& c);
void InvokePersistentCall(const PersistentCall& p, std::span<const std::any> args);

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener f) {
        listeners_.push_back({nextId_, std::move(f)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size() + calls_.size()); }

    void Invoke(Args... args) {
        const auto calls = calls_;
        const auto listeners = listeners_;
        if (!calls.empty()) {
            const std::any packed[] = {std::any(args)..., std::any()};
            for (const auto& c : calls) InvokePersistentCall(c, std::span<const std::any>(packed, sizeof...(Args)));
        }
        for (const auto& l : listeners) l.second(args...);
    }

    std::vector<PersistentCall>& Calls() { return calls_; }
    const std::vector<PersistentCall>& Calls() const { return calls_; }
    static std::vector<std::type_index> ArgTypes() { return {std::type_index(typeid(std::decay_t<Args>))...}; }

private:
    std::vector<PersistentCall> calls_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

template <class... Args>
struct Codec<Event<Args...>> {
    static Json Write(const Event<Args...>& e, SaveContext& c) {
        Json a = Json::array();
        for (const auto& p : e.Calls()) a.push_back(WritePersistentCall(p, c));
        return a;
    }
    static void Read(const Json& j, Event<Args...>& e, LoadContext& c) {
        if (!j.is_array()) throw LoadError(std::string("expected an array of bindings, got ") + JsonTypeName(j));
        std::vector<PersistentCall> calls;
        for (const auto& item : j) calls.push_back(ReadPersistentCall(item, Event<Args...>::ArgTypes(), c));
        e.Calls() = std::move(calls);
    }
};

}  // namespace vx::engine
