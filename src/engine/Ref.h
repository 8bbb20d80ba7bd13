#pragma once
// Ref<T>: a handle to a scene object or component that reads as empty once its target is
// destroyed. Anything that can outlive what it points at holds a Ref, never a raw pointer.

#include <memory>
#include <type_traits>

namespace vx::engine {

// Shared by an object and every Ref to it. `alive` turns false when the object is destroyed
// (at the end of the frame of the Destroy call), before its memory goes away.
struct LifeToken {
    bool alive = true;
};

class Object;

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.ptr_), life_(other.life_) {}

    // The target, or nullptr when it was never set or is destroyed.
    T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

    void Reset(T* target = nullptr);

private:
    template <class U>
    friend class Ref;
    T* ptr_ = nullptr;
    std::shared_ptr<const LifeToken> life_;
};

}  // namespace vx::engine
