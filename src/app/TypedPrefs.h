#pragma once
// TypedPrefs: typed values in the preference store under "Vexbrum.Typed.<key>". A bool is
// stored as the integer 1 (true) or 0 (false); anything else stored under the key is an
// unreadable entry: logged, reset, and read as the fallback.

#include <string>

namespace Vexbrum::TypedPrefs {

inline constexpr const char* KeyPrefix = "Vexbrum.Typed.";

std::string FullKey(const std::string& key);
bool HasKey(const std::string& key);
void SetBool(const std::string& key, bool value);
bool GetBool(const std::string& key, bool fallback = false);

}  // namespace Vexbrum::TypedPrefs
