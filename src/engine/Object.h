#pragma once
// Object: the base of everything the world owns and Refs point at: scene objects, components
// and data assets. It carries a name, a process-unique instance id and the life token.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Ref.h"

namespace vx::engine {

struct TypeInfo;

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    // Unique in this process, never reused; 0 is never an id.
    std::uint64_t GetInstanceID() const { return id_; }
    bool IsAlive() const { return life_->alive; }
    virtual const TypeInfo& GetType() const = 0;

    const std::shared_ptr<LifeToken>& LifeTokenOf() const { return life_; }

protected:
    // Called once by the world when the object is really destroyed: Refs read empty from here.
    void MarkDead() { life_->alive = false; }
    friend class World;

private:
    std::string name_;
    std::uint64_t id_;
    std::shared_ptr<LifeToken> life_;
};

template <class T>
void Ref<T>::Reset(T* target) {
    ptr_ = target;
    if (target) {
        life_ = static_cast<const Object*>(target)->LifeTokenOf();
    } else {
        life_.reset();
    }
}

}  // namespace vx::engine
