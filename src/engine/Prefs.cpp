/*
 * Holds typed preferences in one in-memory Store and moves them to and from a JSON file. Load
 * fills the store, the setters and deletes change it and mark it dirty, and Flush writes it out
 * only when dirty. Each value is saved under the name of its kind, which ReadEntry checks on the
 * way back. Nothing here locks, so calls must not overlap between threads.
 */
#include "engine/Prefs.h"

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/JsonError.h"
#include "engine/Log.h"

namespace vx::engine::Prefs {

namespace {
using Value = std::variant<std::int32_t, float, std::string>;
struct Store {
    std::map<std::string, Value> values;
    std::string path;
    bool dirty = false;
    bool failing = false;  // the last write failed: log again only after a success
};
Store& S() {
    static Store s;
    return s;
}
void Touch() { S().dirty = true; }
}  // namespace

std::string FilePath() { return S().path; }

namespace {
// One entry of prefs.json, or nothing when it does not read as exactly one value of its kind
// within that kind's range.
std::optional<Value> ReadEntry(const nlohmann::json& v) {
    if (!v.is_object() || v.size() != 1) return std::nullopt;
    // Hold the iterator itself: a reference into items()'s proxy would outlive it.
    const auto entry = v.begin();
    const std::string& kind = entry.key();
    const nlohmann::json& x = entry.value();
    // A number written as 1.0 is not an integer to the parser, so it is refused for this kind.
    if (kind == "int" && x.is_number_integer()) {
        if (x.is_number_unsigned()) {
            const auto u = x.get<std::uint64_t>();
            // Tested while still unsigned: 18446744073709551615 read as a signed 64-bit value
            // would become -1 and pass the range check.
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return static_cast<std::int32_t>(u);
            return std::nullopt;
        }
        const auto i = x.get<std::int64_t>();
        if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(i);
        return std::nullopt;
    }
    // Whole numbers are accepted here too, so {"float": 1} reads as 1.0.
    if (kind == "float" && x.is_number()) {
        const double d = x.get<double>();
        // The range is checked as a double, before narrowing: 1e39 is finite here but does not fit
        // a float.
        if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
        return std::nullopt;
    }
    if (kind == "string" && x.is_string()) return x.get<std::string>();
    return std::nullopt;
}

std::string Quoted(const std::string& key) {
    // Keys come from the file and can be very long, so the log shows at most 60 bytes of one.
    return "'" + (key.size() > 60 ? key.substr(0, 60) + "..." : key) + "'";
}

// Leaves the store empty and not dirty, so Flush writes nothing until a preference changes.
void Unreadable(const std::string& why) {
    Debug::LogError("preferences file " + S().path + " cannot be read: " + why + "; the store starts empty");
    Files::KeepAside(S().path);
}
}  // namespace

// Replaces everything in memory, including unsaved changes, so call Flush first if those matter.
void Load(const std::string& dir) {
    auto& s = S();
    s.values.clear();
    s.dirty = false;
    s.failing = false;
    // Set before reading, because Unreadable takes the path from the store and later flushes write
    // to it even when there was no file.
    s.path = dir + "/prefs.json";
    std::string text, error;
    if (!Files::ReadText(s.path, text, &error)) {
        // A failure without an error text is not reported; the store simply starts empty.
        if (!error.empty()) Unreadable(error);
        return;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        Unreadable(DescribeJsonError(e, text));
        return;
    }
    if (!j.is_object()) {
        Unreadable("not a JSON object");
        return;
    }
    // Every entry that reads is kept; the others go back to their defaults (they are dropped),
    // and the file is kept aside as it was before the store writes it again without them.
    std::vector<std::string> bad;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (auto value = ReadEntry(it.value())) s.values[it.key()] = std::move(*value);
        else bad.push_back(it.key());
    }
    if (bad.empty()) return;
    std::string names;
    // Names at most five entries: with 7 bad ones the list ends in "and 2 more".
    for (std::size_t i = 0; i < bad.size() && i < 5; ++i) names += (i ? ", " : "") + Quoted(bad[i]);
    if (bad.size() > 5) names += " and " + std::to_string(bad.size() - 5) + " more";
    Debug::LogError("preferences file " + s.path + ": " + std::to_string(bad.size()) +
                    (bad.size() == 1 ? " entry is" : " entries are") + " unreadable (" + names +
                    ") and reset to their defaults; the other " + std::to_string(s.values.size()) + " are kept");
    Files::KeepAside(s.path);
    // Makes the next Flush rewrite the file without the dropped entries, even if no preference is
    // set before then.
    s.dirty = true;
}

bool Flush() {
    auto& s = S();
    // Also true when there was nothing to write. Before Load has set a path, changes stay in
    // memory and dirty.
    if (!s.dirty || s.path.empty()) return true;
    // Keeps insertion order, and the map is walked in key order, so equal stores give equal files.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [k, v] : s.values) {
        // The inner pair becomes an object, such as {"int": 5}, the form ReadEntry expects.
        if (auto* i = std::get_if<std::int32_t>(&v)) j[k] = {{"int", *i}};
        else if (auto* f = std::get_if<float>(&v)) j[k] = {{"float", *f}};
        else j[k] = {{"string", std::get<std::string>(v)}};
    }
    std::string error;
    if (!Files::WriteAtomic(s.path, j.dump(2) + "\n", &error)) {
        if (!s.failing) Debug::LogError("preferences not saved: " + error);
        // dirty stays set, so the next Flush tries again; failing only silences the repeated
        // message.
        s.failing = true;
        return false;
    }
    s.failing = false;
    s.dirty = false;
    return true;
}

bool HasUnsavedChanges() { return S().dirty; }
bool HasKey(const std::string& key) { return S().values.count(key) != 0; }
void DeleteKey(const std::string& key) {
    // Deleting a key that is not there does not cause a write.
    if (S().values.erase(key)) Touch();
}
void DeleteAll() {
    S().values.clear();
    Touch();
}

void SetString(const std::string& key, const std::string& value) {
    // Replaces a value of any kind, and marks the store dirty even when the value is the same.
    S().values[key] = value;
    Touch();
}
namespace {
// The value of `key` when it holds a T. A key holding another kind is an unreadable entry:
// logged and reset to its default (removed), never read as a different value.
template <class T>
const T* Typed(const std::string& key, const char* kind) {
    auto& s = S();
    auto it = s.values.find(key);
    if (it == s.values.end()) return nullptr;
    // The pointer leads into the map and is good only until the key is changed or erased; the
    // getters copy the value at once.
    if (auto* v = std::get_if<T>(&it->second)) return v;
    Debug::LogError("preference " + Quoted(key) + " does not hold " + kind + "; it is reset to its default");
    // So a Get can change the store: after SetInt("volume", 1), GetFloat("volume", 0.5f) returns
    // 0.5 and the integer is gone.
    s.values.erase(it);
    Touch();
    return nullptr;
}
}  // namespace

// Looks without resetting anything, so a caller unsure of the kind can ask here before using a
// Get.
Kind KindOf(const std::string& key) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return Kind::None;
    if (std::holds_alternative<std::int32_t>(it->second)) return Kind::Int;
    if (std::holds_alternative<float>(it->second)) return Kind::Float;
    return Kind::String;
}

std::string GetString(const std::string& key, const std::string& fallback) {
    const auto* v = Typed<std::string>(key, "a string");
    return v ? *v : fallback;
}
void SetInt(const std::string& key, std::int32_t value) {
    S().values[key] = value;
    Touch();
}
std::int32_t GetInt(const std::string& key, std::int32_t fallback) {
    // The fallback is returned but not stored, so HasKey stays false for a missing key.
    const auto* v = Typed<std::int32_t>(key, "an integer");
    return v ? *v : fallback;
}
void SetFloat(const std::string& key, float value) {
    S().values[key] = value;
    Touch();
}
float GetFloat(const std::string& key, float fallback) {
    const auto* v = Typed<float>(key, "a number");
    return v ? *v : fallback;
}

}  // namespace vx::engine::Prefs
