#pragma once
// VexObservedValue<T>: a value with a change event. Setting an equal value does nothing; a
// different one is stored and OnValueChanged is raised with it, inside the assignment.

#include <functional>
#include <utility>
#include <vector>

namespace VexScripts {

template <class T>
class VexObservedValue {
public:
    using Listener = std::function<void(const T&)>;

    VexObservedValue() = default;
    explicit VexObservedValue(T initial) : currentValue_(std::move(initial)) {}

    const T& Value() const { return currentValue_; }
    void SetValue(const T& v) {
        if (v == currentValue_) return;
        currentValue_ = v;
        const auto listeners = listeners_;  // a listener may add or remove listeners
        for (const auto& [id, f] : listeners) f(currentValue_);
    }
    void SetValueWithoutNotification(const T& v) { currentValue_ = v; }

    // OnValueChanged: listeners are called in the order they were added.
    int AddOnValueChanged(Listener f) {
        listeners_.emplace_back(nextId_, std::move(f));
        return nextId_++;
    }
    void RemoveOnValueChanged(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }

private:
    T currentValue_{};
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

}  // namespace VexScripts
