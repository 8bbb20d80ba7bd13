#pragma once
// CallbackList<Args...>: a list of listeners that other components add to and remove from
// directly (a car's "left the garage", "boost started", "died", "enemy killed"), as opposed to
// the named events of the hub. Listeners are Callbacks, so a component removes the one it
// added by building an equal one from the same receiver and method (or the same key).
//
// Invoke calls the list as it was when the call began: a listener that adds or removes
// listeners changes the next call, not this one. Main thread only.

#include <algorithm>
#include <utility>
#include <vector>

#include "core/Callback.h"

namespace Vexbrum {

template <class... Args>
class CallbackList {
public:
    using Listener = VexScripts::Events::Callback<Args...>;

    void Add(Listener listener) { listeners_.push_back(std::move(listener)); }
    // Removes the last listener equal to `listener`; nothing when there is none.
    void Remove(const Listener& listener) {
        for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) {
            if (*it == listener) {
                listeners_.erase(std::next(it).base());
                return;
            }
        }
    }
    bool Contains(const Listener& listener) const {
        return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
    }
    void Clear() { listeners_.clear(); }
    bool HasListeners() const { return !listeners_.empty(); }
    int Count() const { return static_cast<int>(listeners_.size()); }

    void Invoke(const Args&... args) const {
        if (listeners_.empty()) return;
        const std::vector<Listener> snapshot = listeners_;
        for (const Listener& l : snapshot) l(args...);
    }

private:
    std::vector<Listener> listeners_;
};

}  // namespace Vexbrum
