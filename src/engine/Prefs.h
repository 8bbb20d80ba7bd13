#pragma once
// Prefs: the key-value preference store (strings, integers, floats by key), kept in memory and
// written to <data dir>/prefs.json atomically when flushed: at the end of a frame in which it
// changed (the app loop calls Flush) and when the application quits.
//
// prefs.json: {"key": {"int": 1}, "other": {"string": "text"}, "f": {"float": 0.5}}
//
// An entry that does not read (malformed, a value out of its kind's range) is logged and reset
// to its default, the file kept aside first; the entries that read are kept. A Get of a key that
// holds another kind is handled the same way: logged, the key reset, the fallback returned.

#include <cstdint>
#include <string>

namespace vx::engine::Prefs {

// Reads <dir>/prefs.json. A file that cannot be read at all (too big, not JSON, not an object)
// is kept aside and the store starts empty.
void Load(const std::string& dir);
// Writes when changed since the last write. A failed write is logged once and tried again at
// the next flush; the values stay in memory.
bool Flush();
bool HasUnsavedChanges();

bool HasKey(const std::string& key);
enum class Kind { None, Int, Float, String };
Kind KindOf(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();

void SetString(const std::string& key, const std::string& value);
std::string GetString(const std::string& key, const std::string& fallback = "");
void SetInt(const std::string& key, std::int32_t value);
std::int32_t GetInt(const std::string& key, std::int32_t fallback = 0);
void SetFloat(const std::string& key, float value);
float GetFloat(const std::string& key, float fallback = 0);

std::string FilePath();

}  // namespace vx::engine::Prefs
