#pragma once
// Readable names of listener signatures for the hub's error messages: "Callback",
// "Callback<int>", "Callback<std::string, int>", or the cleaned-up C++ name of any other
// listener type ("Networking::NetworkMessageCallback").

#include <string>
#include <typeinfo>

namespace VexScripts::Events {

// The demangled name of `type` with the standard library's inline namespaces and allocator
// noise removed (std::__cxx11::basic_string<char, ...> reads as std::string) and this
// namespace's own prefix dropped.
std::string ReadableTypeName(const std::type_info& type);

// Name of listener type F, built once per type. Callback<Args...> specialises this (Callback.h).
template <class F>
struct ListenerTypeName {
    static const std::string& Get() {
        static const std::string name = ReadableTypeName(typeid(F));
        return name;
    }
};

}  // namespace VexScripts::Events
