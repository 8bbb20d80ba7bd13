#pragma once
// ListenerList: the listeners registered under one event name, all of one listener type F (the
// name's signature), in the order they were added.
//
// Lists are shared copy-on-write through EventDelegate handles: the hub holds one handle per
// name and GetEventDelegate hands out others. A running broadcast takes no handle: the hub knows
// when a broadcast runs and then never changes or frees a list that one may be walking (see
// MessageCenter). Counts are plain: the hub is used from the main thread only.

#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/ListenerTypeName.h"

namespace VexScripts::Events {

class EventDelegate;
template <class F>
class TypedListenerList;

class ListenerList {
public:
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    // The listener type every entry has.
    const std::type_info& Signature() const { return *signature_; }
    // Its readable name, as the hub's error messages show it.
    const std::string& SignatureName() const { return signatureName_(); }
    virtual std::size_t Size() const = 0;

    // The entries when the list holds listeners of type F, else nullptr.
    template <class F>
    const std::vector<F>* As() const {
        if (*signature_ != typeid(F)) return nullptr;
        return &static_cast<const TypedListenerList<F>*>(this)->items;
    }

protected:
    ListenerList(const std::type_info& signature, const std::string& (*signatureName)())
        : signature_(&signature), signatureName_(signatureName) {}
    virtual ~ListenerList();
    virtual ListenerList* Clone() const = 0;

private:
    friend class EventDelegate;
    friend class MessageCenter;
    const std::type_info* signature_;
    const std::string& (*signatureName_)();
    std::size_t refs_ = 0;  // EventDelegate handles on this list
    // The hub's broadcast session in which the hub made this list and no broadcast has walked it
    // yet; 0 for none. Such a list is the hub's alone and may be changed in place mid-broadcast.
    std::size_t madeInSession_ = 0;
};

template <class F>
class TypedListenerList final : public ListenerList {
public:
    TypedListenerList() : ListenerList(typeid(F), &ListenerTypeName<F>::Get) {}
    std::size_t Size() const override { return items.size(); }

    std::vector<F> items;

private:
    ListenerList* Clone() const override {
        auto* copy = new TypedListenerList<F>();
        copy->items = items;
        return copy;
    }
};

}  // namespace VexScripts::Events
