#pragma once
// SoundSynth: every sound of the game, made in code from oscillators, noise and envelopes, so
// the game ships no recorded audio. Each sound is made once, on first use, and shared.
//
//   effects: "engine" (a seamless loop, pitched by the car's speed), "boost", "hit",
//            "explosion", "pickup", "button"
//   music:   "menu_loop", "match_loop" (short melodic loops: bass, arpeggio and drums)
//
// Output is deterministic: the same name always gives the same samples.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace vx::engine {

class SoundSynth {
public:
    static constexpr int kRate = 44100;

    // The named sound, or nullptr when there is none by that name.
    static std::shared_ptr<const AudioClip> Get(const std::string& name);
    static std::vector<std::string> Names();

    // The generators (each call makes the samples anew).
    static AudioClip Engine();
    static AudioClip Boost();
    static AudioClip Hit();
    static AudioClip Explosion();
    static AudioClip Pickup();
    static AudioClip Button();
    static AudioClip Placeholder();  // a short soft blip for a sound that cannot be found
    // A chord: its root in semitones from A, and whether it is minor.
    struct Chord {
        int root;
        bool minor;
    };
    // `bpm` beats per minute; each chord lasts two bars; `brightness` 0..1 for the arpeggio's
    // timbre (0 a soft triangle, 1 a bright pulse).
    static AudioClip MusicLoop(double bpm, const std::vector<Chord>& chords, float brightness);
};

}  // namespace vx::engine
