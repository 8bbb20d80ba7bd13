#pragma once
// Preference: the selected car and the music and sound switches, stored as JSON text
// ({"selectedCarID", "bgm", "sfx"} in that order) under PlayerPrefKeys::PreferenceKey.

#include <string>

#include "engine/FieldCodec.h"

namespace Vexbrum {

class Preference {
    VX_RECORD(Preference)
public:
    std::string selectedCarID;
    bool bgm = true;  // music on
    bool sfx = true;  // sound effects on

    // No stored text: Reset and false. Otherwise the fields are read from it, the switches
    // applied, and true. Stored text that cannot be read is logged, then treated like no text
    // (reset and written) but with the switches applied, so the store never keeps it.
    bool LoadPreferences();
    // Stores the JSON text; the store writes prefs.json at the end of the frame.
    void UpdatePreferences();
    // Default car, music and sound on, stored; the switches are not applied.
    void Reset();
    // bgm: every music playlist unmuted, else all muted; the sound mixer muted exactly when !sfx.
    void ApplySoundPreference() const;

    static void Describe(vx::engine::Describer<Preference>& d);
};

}  // namespace Vexbrum
