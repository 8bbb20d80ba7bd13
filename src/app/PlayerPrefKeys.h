#pragma once
// Keys of the preference store (<data dir>/prefs.json).

namespace Vexbrum::PlayerPrefKeys {

// The JSON text of the Preference record.
inline constexpr const char* PreferenceKey = "Vexbrum.PreferenceKey";
// The last non-empty nickname typed in the lobby; absent: the car shows "NO NAME".
inline constexpr const char* NicknameInputFieldPreferenceKey = "Vexbrum.NicknameInputFieldPreferenceKey";

}  // namespace Vexbrum::PlayerPrefKeys
