#pragma once
// Callback<Args...>: a hub listener taking zero to three arguments, and its identity.
//
// A listener is identified by (receiving object, method): two Callbacks built from the same
// object and the same member function compare equal, so a component removes the listener it
// added in OnEnable by building a new one in OnDisable:
//
//     VexMessaging::AddGlobalEventListener(GameMessages::EventOnCoinsUpdated,
//                                          Callback<int>(this, &ShopCoinDisplay::OnCoinsUpdated));
//     VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnCoinsUpdated,
//                                             Callback<int>(this, &ShopCoinDisplay::OnCoinsUpdated));
//
// A free function is its own identity. A lambda or other functor has no usable identity of its
// own (every lambda expression is a new type), so it is built with an explicit key: listeners
// with the same key compare equal whatever functor they hold.
//
// The argument types are the listener's signature and must be plain value types (no const, no
// reference): Callback<std::string> listens to a string argument; its method may take
// `std::string` or `const std::string&`. Char pointers are refused: broadcasting a string
// literal is a std::string broadcast (see BroadcastArg).
//
// Calling a Callback is one indirect call plus the method call; copies share a heap-held functor.
// Small arguments reach the invoker by value, so a broadcast of an int costs no trip through memory.

#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "core/ListenerTypeName.h"

namespace VexScripts::Events {

template <class T>
inline constexpr bool kIsCharPointer =
    std::is_pointer_v<T> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>;

// The signature type a broadcast argument names: decayed, with string literals and char
// pointers read as std::string.
template <class A>
using BroadcastArg =
    std::conditional_t<kIsCharPointer<std::decay_t<A>>, std::string, std::remove_cvref_t<std::decay_t<A>>>;

// How the invoker behind a Callback takes each argument: small trivially copyable values (ints,
// floats, enums, pointers, small structs) in registers, everything else by reference.
template <class T>
using CallbackArg = std::conditional_t<std::is_trivially_copyable_v<T> && sizeof(T) <= 2 * sizeof(void*), T, const T&>;

template <class... Args>
class Callback {
    static_assert(sizeof...(Args) <= 3, "listeners take at most three arguments");
    static_assert((std::is_same_v<Args, std::remove_cvref_t<Args>> && ...),
                  "listener argument types are plain value types: Callback<std::string>, not "
                  "Callback<const std::string&>");
    static_assert((!kIsCharPointer<Args> && ...), "listen to strings as Callback<std::string>");

public:
    // An empty listener; adding or calling it is a programmer error.
    Callback() = default;

    // (receiver, method): the usual form. `method` is any member function of the receiver's
    // class (or a base) callable with `const Args&...`; its result is ignored.
    template <class C, class M>
        requires std::is_member_function_pointer_v<M> && std::is_invocable_v<M, C*, const Args&...>
    Callback(C* receiver, M method) {
        assert(receiver && method && "a listener needs a receiver and a method");
        static_assert(sizeof(M) <= kInline, "member function pointer larger than expected");
        SetReceiver(receiver);
        std::memcpy(bytes_, &method, sizeof(M));
        kind_ = &typeid(M);
        invoke_ = &InvokeMember<C, M>;
    }

    // The same listener (equal to Callback(receiver, Method)) with the method bound at compile
    // time, which saves the member-pointer dispatch on every call.
    template <auto Method, class C>
        requires std::is_member_function_pointer_v<decltype(Method)>
    static Callback Of(C* receiver) {
        Callback cb(receiver, Method);
        cb.invoke_ = &InvokeBound<C, Method>;
        return cb;
    }

    // A free function: the function is the identity.
    explicit Callback(void (*function)(Args...)) {
        assert(function);
        std::memcpy(bytes_, &function, sizeof function);
        kind_ = &typeid(function);
        invoke_ = &InvokeFunction;
    }

    // A functor (lambda) with an explicit identity key, usually the owning object or the address
    // of a member that stands for this one listener. Equal keys make equal listeners.
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && !std::is_member_pointer_v<std::remove_cvref_t<F>> &&
                 std::is_invocable_v<const std::remove_cvref_t<F>&, const Args&...>)
    Callback(const void* key, F&& functor) {
        using Fn = std::remove_cvref_t<F>;
        assert(key && "a functor listener needs an identity key");
        identity_ = key;
        kind_ = &typeid(KeyedTag);
        if constexpr (sizeof(Fn) <= kInline && alignof(Fn) <= alignof(void*) && std::is_trivially_copyable_v<Fn>) {
            ::new (static_cast<void*>(bytes_)) Fn(std::forward<F>(functor));
            invoke_ = &InvokeInlineFunctor<Fn>;
        } else {
            heap_ = std::make_shared<Fn>(std::forward<F>(functor));
            invoke_ = &InvokeHeapFunctor<Fn>;
        }
    }

    void operator()(const Args&... args) const {
        assert(invoke_ && "calling an empty listener");
        invoke_(*this, args...);
    }
    explicit operator bool() const { return invoke_ != nullptr; }

    // Identity comparison: (receiver, method), the function, or the key.
    friend bool operator==(const Callback& a, const Callback& b) {
        if (a.identity_ != b.identity_) return false;
        if (a.kind_ == nullptr || b.kind_ == nullptr) return a.kind_ == b.kind_;
        if (*a.kind_ != *b.kind_) return false;
        return *a.kind_ == typeid(KeyedTag) || std::memcmp(a.bytes_, b.bytes_, kInline) == 0;
    }

private:
    struct KeyedTag {};
    using Invoke = void (*)(const Callback&, CallbackArg<Args>...);
    // Room for a member function pointer (two words on the Itanium ABI) or a small functor.
    static constexpr std::size_t kInline = 2 * sizeof(void*);

    template <class C>
    void SetReceiver(C* receiver) {
        target_ = const_cast<std::remove_cv_t<C>*>(receiver);
        // Identity is the whole object, so a listener added through a base-class pointer is
        // removed through a derived one and vice versa.
        if constexpr (std::is_polymorphic_v<C>)
            identity_ = dynamic_cast<const void*>(receiver);
        else
            identity_ = receiver;
    }

    template <class C, class M>
    static void InvokeMember(const Callback& self, CallbackArg<Args>... args) {
        M method;
        std::memcpy(&method, self.bytes_, sizeof(M));
        (static_cast<C*>(self.target_)->*method)(args...);
    }
    template <class C, auto Method>
    static void InvokeBound(const Callback& self, CallbackArg<Args>... args) {
        (static_cast<C*>(self.target_)->*Method)(args...);
    }
    static void InvokeFunction(const Callback& self, CallbackArg<Args>... args) {
        void (*function)(Args...);
        std::memcpy(&function, self.bytes_, sizeof function);
        function(args...);
    }
    template <class Fn>
    static void InvokeInlineFunctor(const Callback& self, CallbackArg<Args>... args) {
        (*std::launder(reinterpret_cast<const Fn*>(self.bytes_)))(args...);
    }
    template <class Fn>
    static void InvokeHeapFunctor(const Callback& self, CallbackArg<Args>... args) {
        (*static_cast<const Fn*>(self.heap_.get()))(args...);
    }

    Invoke invoke_ = nullptr;
    void* target_ = nullptr;               // the receiver of a member listener
    alignas(void*) unsigned char bytes_[kInline] = {};  // method / function pointer, or a small functor
    std::shared_ptr<void> heap_;           // a functor too large or too complex for bytes_
    const void* identity_ = nullptr;       // receiver or key; null for a free function
    const std::type_info* kind_ = nullptr; // type of the method or function; KeyedTag for a keyed functor
};

template <class... Args>
struct ListenerTypeName<Callback<Args...>> {
    static const std::string& Get() {
        static const std::string name = [] {
            if constexpr (sizeof...(Args) == 0) {
                return std::string("Callback");
            } else {
                std::string n = "Callback<";
                bool first = true;
                ((n += (first ? "" : ", ") + ReadableTypeName(typeid(Args)), first = false), ...);
                return n + ">";
            }
        }();
        return name;
    }
};

}  // namespace VexScripts::Events
