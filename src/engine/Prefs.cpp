#include "engine/Prefs.h"

#include <map>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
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

void Load(const std::string& dir) {
    auto& s = S();
    s.values.clear();
    s.dirty = false;
    s.failing = false;
    s.path = dir + "/prefs.json";
    std::string text, error;
    if (!Files::ReadText(s.path, text, &error)) {
        if (!error.empty()) {
            Debug::LogError("preferences: " + error);
            Files::KeepAside(s.path);
        }
        return;
    }
    try {
        const auto j = nlohmann::json::parse(text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        std::map<std::string, Value> values;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const auto& v = it.value();
            if (!v.is_object() || v.size() != 1) throw std::runtime_error("entry '" + it.key() + "' is malformed");
            if (v.contains("int") && v["int"].is_number_integer()) values[it.key()] = v["int"].get<std::int32_t>();
            else if (v.contains("float") && v["float"].is_number()) values[it.key()] = v["float"].get<float>();
            else if (v.contains("string") && v["string"].is_string()) values[it.key()] = v["string"].get<std::string>();
            else throw std::runtime_error("entry '" + it.key() + "' is malformed");
        }
        s.values = std::move(values);
    } catch (const std::exception& e) {
        Debug::LogError("preferences file " + s.path + " cannot be read: " + e.what());
        Files::KeepAside(s.path);
        s.values.clear();
    }
}

bool Flush() {
    auto& s = S();
    if (!s.dirty || s.path.empty()) return true;
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [k, v] : s.values) {
        if (auto* i = std::get_if<std::int32_t>(&v)) j[k] = {{"int", *i}};
        else if (auto* f = std::get_if<float>(&v)) j[k] = {{"float", *f}};
        else j[k] = {{"string", std::get<std::string>(v)}};
    }
    std::string error;
    if (!Files::WriteAtomic(s.path, j.dump(2) + "\n", &error)) {
        if (!s.failing) Debug::LogError("preferences not saved: " + error);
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
    if (S().values.erase(key)) Touch();
}
void DeleteAll() {
    S().values.clear();
    Touch();
}

void SetString(const std::string& key, const std::string& value) {
    S().values[key] = value;
    Touch();
}
std::string GetString(const std::string& key, const std::string& fallback) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return fallback;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}
void SetInt(const std::string& key, std::int32_t value) {
    S().values[key] = value;
    Touch();
}
std::int32_t GetInt(const std::string& key, std::int32_t fallback) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return fallback;
    if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return fallback;
}
void SetFloat(const std::string& key, float value) {
    S().values[key] = value;
    Touch();
}
float GetFloat(const std::string& key, float fallback) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

}  // namespace vx::engine::Prefs
