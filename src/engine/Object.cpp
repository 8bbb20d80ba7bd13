/*
 * Numbers objects from 1 and marks their shared life token dead on destruction.
 */
#include "engine/Object.h"

#include <atomic>

namespace vx::engine {

namespace {
std::atomic<std::uint64_t> nextId{1};
}

Object::Object() : id_(nextId++), life_(std::make_shared<LifeToken>()) {}

Object::~Object() { life_->alive = false; }

}  // namespace vx::engine
