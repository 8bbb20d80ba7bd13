#pragma once
// EventName: an interned event name for the hubs. It is made at compile time from a constant
// (a string literal or a constexpr string_view), so its characters live for the whole program
// and never change: the hub may recognise a name it saw before by the address of its
// characters alone, and its hash is computed once, by the compiler.
//
//     static constexpr EventName EventOnCoinsUpdated{"EventOnCoinsUpdated"};
//
// (No conversion from a string literal in calls: a literal argument stays a plain name.)
//     hub.Broadcast(EventOnCoinsUpdated, 5);   // no hashing, no string compare on a repeat
//
// Any std::string_view still names the same event (by its characters); only the fast path
// needs an EventName.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace VexScripts::Events {

// FNV-1a over the name's bytes: the hubs' table hashes plain names with the same function, so
// a precomputed hash finds the same entry.
constexpr std::size_t HashEventName(std::string_view name) noexcept {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

class EventName {
public:
    // The characters must end with their terminator (a literal does): then two names at the same
    // address are the same name, whatever their lengths claim.
    consteval EventName(std::string_view name)
        : name_(name.data() ? name : std::string_view("")), hash_(HashEventName(name)) {
        if (name_.data()[name_.size()] != '\0') throw "an EventName is a whole string literal";
    }

    constexpr std::string_view str() const noexcept { return name_; }
    constexpr std::size_t hash() const noexcept { return hash_; }
    constexpr const char* data() const noexcept { return name_.data(); }
    constexpr std::size_t size() const noexcept { return name_.size(); }
    constexpr operator std::string_view() const noexcept { return name_; }

    friend constexpr bool operator==(const EventName& a, const EventName& b) noexcept { return a.name_ == b.name_; }
    friend constexpr bool operator==(const EventName& a, std::string_view b) noexcept { return a.name_ == b; }
    friend bool operator==(const std::string& a, const EventName& b) noexcept { return std::string_view(a) == b.name_; }

private:
    std::string_view name_;
    std::size_t hash_;
};

}  // namespace VexScripts::Events
