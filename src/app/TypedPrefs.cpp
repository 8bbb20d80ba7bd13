/*
 * Prefixes the keys and maps bools to integers in the preference store. GetBool checks the entry
 * it reads and deletes an integer that is no switch, so a later read finds the key absent.
 */
#include "app/TypedPrefs.h"

#include "engine/Log.h"
#include "engine/Prefs.h"

namespace Vexbrum::TypedPrefs {

std::string FullKey(const std::string& key) { return KeyPrefix + key; }
bool HasKey(const std::string& key) { return vx::engine::Prefs::HasKey(FullKey(key)); }
void SetBool(const std::string& key, bool value) { vx::engine::Prefs::SetInt(FullKey(key), value ? 1 : 0); }
bool GetBool(const std::string& key, bool fallback) {
    namespace Prefs = vx::engine::Prefs;
    const std::string full = FullKey(key);
    if (!Prefs::HasKey(full)) return fallback;
    // GetInt resets an entry of another kind itself; an integer other than 0 or 1 is no switch.
    const std::int32_t v = Prefs::GetInt(full, fallback ? 1 : 0);
    // The key is gone now if GetInt dropped an entry of another kind; without this test its
    // default would pass for a stored value.
    if (!Prefs::HasKey(full)) return fallback;
    if (v == 0 || v == 1) return v == 1;
    vx::engine::Debug::LogError("preference '" + full + "' holds " + std::to_string(v) +
                                ", not a switch (0 or 1); it is reset to its default");
    Prefs::DeleteKey(full);
    return fallback;
}

}  // namespace Vexbrum::TypedPrefs
