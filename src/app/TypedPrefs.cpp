#include "app/TypedPrefs.h"

#include "engine/Prefs.h"

namespace Vexbrum::TypedPrefs {

std::string FullKey(const std::string& key) { return KeyPrefix + key; }
bool HasKey(const std::string& key) { return vx::engine::Prefs::HasKey(FullKey(key)); }
void SetBool(const std::string& key, bool value) { vx::engine::Prefs::SetInt(FullKey(key), value ? 1 : 0); }
bool GetBool(const std::string& key, bool fallback) {
    return vx::engine::Prefs::GetInt(FullKey(key), fallback ? 1 : 0) != 0;
}

}  // namespace Vexbrum::TypedPrefs
