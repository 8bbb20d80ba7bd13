#pragma once
// Class names of component types as the singletons use them: the short name is the registered
// type name ("GameHandler", the name of its resource template); the full name carries the
// namespace ("Vexbrum::GameHandler") and is used in messages and object names.

#include <string>
#include <typeinfo>

namespace VexScripts {

std::string DemangledName(const std::type_info& type);

template <class T>
std::string ShortClassName() {
    return T::StaticType().name;
}

template <class T>
std::string FullClassName() {
    return DemangledName(typeid(T));
}

}  // namespace VexScripts
