#pragma once
// MessageCenter: an event hub. A sender broadcasts an event name with zero to three arguments
// and every listener registered under that name runs at once, inside the Broadcast call, in the
// order the listeners were added.
//
// Every listener under one name has one signature: Callback, Callback<T>, Callback<T, U> or
// Callback<T, U, V>, or, through the same calls, any other equality-comparable callable type,
// which is then a signature of its own (the untyped form). Adding or removing with another
// signature raises ListenerException; broadcasting with other argument types raises
// BroadcastException and calls nobody. After an error the hub is as it was before the call.
//
// A broadcast calls the list as it was when the broadcast began: listeners added or removed by a
// listener take effect from the next broadcast on. The lists are shared copy-on-write, so a
// broadcast allocates nothing and takes no handle; it only marks the hub as broadcasting. While
// a broadcast runs, a change copies the list it changes (once: the copy is the hub's own until a
// nested broadcast walks it) and the lists replaced or dropped are kept until the outermost
// broadcast ends, so nothing a broadcast walks is changed or freed under it.
//
// Names: any std::string_view, compared by content. An interned EventName (the GameMessages
// constants) takes the fast path: its hash is precomputed, and the hub remembers the last name it
// found by the address of its characters, so broadcasting it again costs two comparisons.
//
// Main thread only: no locks.

#include <cassert>
#include <cstddef>
#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/BroadcastException.h"
#include "core/Callback.h"
#include "core/EventDelegate.h"
#include "core/EventName.h"
#include "core/ListenerException.h"
#include "core/ListenerList.h"

namespace VexScripts::Events {

class MessageCenter {
public:
    // Event names compare ordinally: byte for byte, case-sensitive. An EventName brings its hash.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return HashEventName(name); }
        std::size_t operator()(const EventName& name) const noexcept { return name.hash(); }
    };
    // Event name -> its listener list. A name has an entry only while it has listeners.
    using EventTable = std::unordered_map<std::string, EventDelegate, NameHash, std::equal_to<>>;

    MessageCenter() = default;
    MessageCenter(const MessageCenter&) = delete;
    MessageCenter& operator=(const MessageCenter&) = delete;

    // Appends `listener` under the name. Raises ListenerException when the name's listeners have
    // another signature.
    template <class F>
    void AddListener(std::string_view eventType, F listener);

    // Removes the last listener equal to `listener` under the name; when there is none, nothing
    // changes. Deletes the name's entry when its list becomes empty. Raises ListenerException
    // when the name has no listeners or listeners of another signature.
    template <class F>
    void RemoveListener(std::string_view eventType, const F& listener);

    // Calls every Callback<Args...> listener under the name, where Args are the argument types
    // as given (decayed; a string literal is a std::string). No listeners: nothing happens.
    // Other signature: BroadcastException, nobody is called. An exception from a listener
    // passes to the caller and the listeners after it are skipped.
    template <class... A>
    void Broadcast(std::string_view eventType, A&&... args) {
        BroadcastTyped<BroadcastArg<A>...>(eventType, std::forward<A>(args)...);
    }
    template <class... A>
    [[gnu::always_inline]] void Broadcast(const EventName& eventType, A&&... args) {
        BroadcastTyped<BroadcastArg<A>...>(eventType, std::forward<A>(args)...);
    }

    // The untyped broadcast: calls every listener of type F under the name with `args`.
    template <class F, class... A>
    void BroadcastAs(std::string_view eventType, const A&... args) {
        Deliver<F>(eventType, Find(eventType), args...);
    }
    template <class F, class... A>
    [[gnu::always_inline]] void BroadcastAs(const EventName& eventType, const A&... args) {
        if (lastInterned_ == eventType.data()) [[likely]] {
            EventTable::value_type* entry = lastFound_;
            if (!entry) __builtin_unreachable();  // a remembered interned name always has its entry
            Deliver<F>(eventType, entry, args...);
        } else {
            Deliver<F>(eventType, Find(eventType), args...);
        }
    }

    // The list registered under the name (a snapshot), or an empty handle.
    EventDelegate GetEventDelegate(std::string_view eventType) const;
    // True exactly when a broadcast of the name would find a list.
    bool HasListener(std::string_view eventType) const;
    // The error a broadcast of the name with the wrong argument types raises.
    BroadcastException CreateBroadcastSignatureException(std::string_view eventType) const;

    const EventTable& eventTable() const { return eventTable_; }

private:
    template <class... Args, class Name>
    [[gnu::always_inline]] void BroadcastTyped(const Name& eventType, const Args&... args) {
        BroadcastAs<Callback<Args...>>(eventType, args...);
    }
    // Inline into every broadcast: with one listener the call itself would cost about as much as
    // the listener does.
    template <class F, class... A>
    [[gnu::always_inline]] inline void Deliver(std::string_view eventType, EventTable::value_type* entry,
                                               const A&... args);

    // The list in `slot`, made private to the table first when a handle or a running broadcast
    // may see it.
    template <class F>
    std::vector<F>& Writable(EventDelegate& slot) {
        const bool walkable = broadcasting_ && slot.list_->madeInSession_ != session_;
        if (slot.IsShared() || walkable) {
            EventDelegate copy(slot.list_->Clone());
            if (broadcasting_) {
                Retire(std::move(slot));
                MarkMadeInSession(copy.list_);
            }
            slot = std::move(copy);
        }
        return static_cast<TypedListenerList<F>*>(slot.list_)->items;
    }
    // A list the hub made while broadcasting, which no broadcast has walked yet.
    void MarkMadeInSession(ListenerList* list) {
        list->madeInSession_ = session_;
        sessionDirty_ = true;
    }
    // Keeps a list a running broadcast may walk until the outermost broadcast ends.
    void Retire(EventDelegate&& handle) {
        retired_.push_back(std::move(handle));
        sessionDirty_ = true;
    }
    // The outermost broadcast has ended: lists made during it are no longer its own to change in
    // place (a new session number), and the lists kept for it go.
    [[gnu::noinline, gnu::cold]] void EndSession();
    // A broadcast from inside another: the list it walks is no longer the hub's alone to change,
    // and the outermost broadcast ends the session. Out of line, so that the outermost one keeps
    // nothing in a register across its listeners.
    template <class F, class... A>
    [[gnu::noinline]] static void WalkNested(ListenerList* list, CallbackArg<A>... args) {
        list->madeInSession_ = 0;
        for (const F& listener : static_cast<const TypedListenerList<F>*>(list)->items) listener(args...);
    }
    void EndBroadcast() {
        broadcasting_ = false;
        if (sessionDirty_) [[unlikely]] EndSession();
    }

    // The table's entry for the name, or nullptr. Remembers the last entry found: a hot event is
    // usually broadcast many times in a row, and a hit then costs one string comparison instead
    // of hashing the name. The remembered entry is checked by content, never trusted by address.
    EventTable::value_type* Find(std::string_view eventType) const {
        if (lastFound_ && lastFound_->first == eventType) return lastFound_;
        auto it = eventTable_.find(eventType);
        if (it == eventTable_.end()) return nullptr;
        // The const queries (HasListener, GetEventDelegate) remember too; the entry is ours.
        Remember(const_cast<EventTable::value_type*>(&*it), nullptr);
        return lastFound_;
    }
    // An interned name is recognised by the address of its characters: they are constant for
    // the whole program and end with their terminator, so equal addresses mean equal names.
    EventTable::value_type* Find(const EventName& eventType) const {
        // A remembered interned name always has its entry (Remember sets both, Erase clears both).
        if (lastInterned_ == eventType.data()) return lastFound_;
        auto it = eventTable_.find(eventType);
        if (it == eventTable_.end()) return nullptr;
        Remember(const_cast<EventTable::value_type*>(&*it), eventType.data());
        return lastFound_;
    }
    void Remember(EventTable::value_type* entry, const char* interned) const {
        lastFound_ = entry;
        lastInterned_ = interned;
    }
    // Every erase goes through here, so the remembered entry never dangles.
    void Erase(EventTable::value_type* entry) {
        if (lastFound_ == entry) Remember(nullptr, nullptr);
        if (broadcasting_) Retire(std::move(entry->second));
        eventTable_.erase(eventTable_.find(entry->first));
    }
    [[noreturn]] static void ThrowAddMismatch(std::string_view eventType, const std::string& current,
                                              const std::string& offered);
    [[noreturn]] static void ThrowRemoveWithoutListeners(std::string_view eventType);
    [[noreturn]] static void ThrowRemoveMismatch(std::string_view eventType, const std::string& current,
                                                 const std::string& offered);
    [[noreturn]] void ThrowBroadcastMismatch(std::string_view eventType) const;

    EventTable eventTable_;
    // Nodes of an unordered_map keep their address until erased, also across rehashing.
    mutable EventTable::value_type* lastFound_ = nullptr;
    // The characters of the interned name lastFound_ was found by; null when found by content.
    mutable const char* lastInterned_ = nullptr;
    // A broadcast runs. One flag for the hub, not one per list: setting and restoring it is all
    // a broadcast pays for its snapshot.
    bool broadcasting_ = false;
    // Something was made or retired during the current outermost broadcast.
    bool sessionDirty_ = false;
    // Numbers the outermost broadcasts that made lists; 0 is no session.
    std::size_t session_ = 1;
    std::vector<EventDelegate> retired_;
};

template <class F>
void MessageCenter::AddListener(std::string_view eventType, F listener) {
    static_assert(std::equality_comparable<F>,
                  "a listener needs an identity to be removed again: wrap a lambda in Callback<...>(key, lambda)");
    if constexpr (std::is_constructible_v<bool, const F&>) assert(static_cast<bool>(listener) && "adding an empty listener");
    EventTable::value_type* entry = Find(eventType);
    if (!entry) {
        auto* list = new TypedListenerList<F>();
        EventDelegate slot(list);
        list->items.push_back(std::move(listener));
        if (broadcasting_) MarkMadeInSession(list);
        eventTable_.emplace(std::string(eventType), std::move(slot));
        return;
    }
    if (entry->second->Signature() != typeid(F))
        ThrowAddMismatch(eventType, entry->second->SignatureName(), ListenerTypeName<F>::Get());
    Writable<F>(entry->second).push_back(std::move(listener));
}

template <class F>
void MessageCenter::RemoveListener(std::string_view eventType, const F& listener) {
    EventTable::value_type* entry = Find(eventType);
    if (!entry) ThrowRemoveWithoutListeners(eventType);
    const std::vector<F>* current = entry->second.template As<F>();
    if (!current) ThrowRemoveMismatch(eventType, entry->second->SignatureName(), ListenerTypeName<F>::Get());
    std::size_t at = current->size();
    while (at > 0 && !((*current)[at - 1] == listener)) --at;
    if (at == 0) return;
    if (current->size() == 1) {
        Erase(entry);
        return;
    }
    std::vector<F>& items = Writable<F>(entry->second);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(at - 1));
}

template <class F, class... A>
inline void MessageCenter::Deliver(std::string_view eventType, EventTable::value_type* entry, const A&... args) {
    if (!entry) return;
    // Type identities are unique objects in one program; the name comparison is the fallback.
    const std::type_info& signature = entry->second->Signature();
    if (&signature != &typeid(F) && signature != typeid(F)) ThrowBroadcastMismatch(eventType);
    // The snapshot: while the hub broadcasts, changes go to copies and nothing walked is freed.
    ListenerList* list = entry->second.list_;
    if (broadcasting_) [[unlikely]] return WalkNested<F, A...>(list, args...);
    broadcasting_ = true;
    try {
        for (const F& listener : static_cast<const TypedListenerList<F>*>(list)->items) listener(args...);
    } catch (...) {
        EndBroadcast();
        throw;
    }
    EndBroadcast();
}

}  // namespace VexScripts::Events
