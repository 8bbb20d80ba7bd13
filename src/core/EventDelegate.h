#pragma once
// EventDelegate: a read-only, shared handle on the listener list of one event name, as the hub's
// GetEventDelegate hands it out. The list it shows is the one registered when the handle was
// taken: later adds and removes on the hub make a new list and leave this one as it was.
// Main thread only, like the hub.

#include <cstddef>
#include <utility>
#include <vector>

#include "core/ListenerList.h"

namespace VexScripts::Events {

class EventDelegate {
public:
    EventDelegate() = default;
    EventDelegate(const EventDelegate& o) : list_(o.list_) { Retain(); }
    EventDelegate(EventDelegate&& o) noexcept : list_(std::exchange(o.list_, nullptr)) {}
    EventDelegate& operator=(EventDelegate o) noexcept {
        std::swap(list_, o.list_);
        return *this;
    }
    ~EventDelegate() { Release(); }

    // False when no list is registered under the name.
    explicit operator bool() const { return list_ != nullptr; }
    const ListenerList* operator->() const { return list_; }
    const ListenerList& operator*() const { return *list_; }

    // The listeners when they are of type F; nullptr when the list is of another type or absent.
    template <class F>
    const std::vector<F>* As() const {
        return list_ ? list_->As<F>() : nullptr;
    }

private:
    friend class MessageCenter;
    explicit EventDelegate(ListenerList* adopt) : list_(adopt) { Retain(); }
    void Retain() {
        if (list_) ++list_->refs_;
    }
    void Release() {
        if (list_ && --list_->refs_ == 0) Free(list_);
    }
    [[gnu::noinline, gnu::cold]] static void Free(ListenerList* list) { delete list; }
    // Changing the list in place would be seen through another handle.
    bool IsShared() const { return list_->refs_ > 1; }

    ListenerList* list_ = nullptr;
};

}  // namespace VexScripts::Events
