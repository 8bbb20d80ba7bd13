/*
 * Looks up types by name in one shared table, and fields and methods by walking from a type
 * through its bases. The pointers handed out lead into the TypeInfo objects themselves.
 */
#include "engine/TypeInfo.h"

#include <map>

namespace vx::engine {

namespace {
// Built on first call, so a registration during static initialisation finds it ready whatever the
// order of source files. The transparent comparator lets Find search by string_view.
std::map<std::string, TypeInfo*, std::less<>>& Table() {
    static std::map<std::string, TypeInfo*, std::less<>> t;
    return t;
}
}  // namespace

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

// The most derived type is searched first, so its field hides a base field of the same name.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.insert(chain.begin(), t);
    std::vector<const FieldInfo*> out;
    for (const TypeInfo* t : chain)
        for (const auto& f : t->fields) out.push_back(&f);
    return out;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& t = Table();
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second;
}

void TypeRegistry::Add(TypeInfo* info) { Table()[info->name] = info; }

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [_, t] : Table()) out.push_back(t);
    return out;
}

}  // namespace vx::engine
