#pragma once
// Enumerations that scenes write by name ("OutQuad", "Yoyo") instead of by number: a table of
// names, its look-ups, and a JSON codec that rejects unknown names with the list of known ones.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/FieldCodec.h"

namespace vx::uikit {

template <class E, std::size_t N>
using EnumNameTable = std::array<std::pair<E, const char*>, N>;

template <class E, std::size_t N>
const char* EnumName(const EnumNameTable<E, N>& table, E value) {
    for (const auto& [e, n] : table)
        if (e == value) return n;
    return table[0].second;
}

template <class E, std::size_t N>
std::optional<E> ParseEnum(const EnumNameTable<E, N>& table, std::string_view name) {
    for (const auto& [e, n] : table)
        if (name == n) return e;
    return std::nullopt;
}

// The base of Codec<E> for an enumeration written by the names of `Table`.
template <class E, auto& Table>
struct NamedEnumCodec {
    static engine::Json Write(const E& v, engine::SaveContext&) { return EnumName(Table, v); }
    static void Read(const engine::Json& j, E& v, engine::LoadContext&) {
        if (!j.is_string()) throw engine::LoadError(std::string("expected a name, got ") + engine::JsonTypeName(j));
        const auto name = j.get<std::string>();
        if (auto e = ParseEnum(Table, name)) {
            v = *e;
            return;
        }
        std::string known;
        for (const auto& entry : Table) known += (known.empty() ? "" : ", ") + std::string(entry.second);
        throw engine::LoadError("unknown name \"" + name + "\" (one of " + known + ")");
    }
};

}  // namespace vx::uikit
