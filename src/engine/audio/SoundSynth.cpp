/*
 * Computes the game's sounds from oscillators, filtered noise and envelopes instead of reading
 * audio files. Get is the way in by name: it runs the matching recipe on first request and
 * afterwards hands out the same shared clip. A recipe takes a silent buffer from Blank, fills it
 * sample by sample and, except for Placeholder, scales it with Normalize. Noise generators have
 * fixed seeds, so a recipe draws the same random sequence each time it runs.
 */
#include "engine/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <random>

#include <glm/gtc/constants.hpp>

namespace vx::engine {

namespace {

constexpr double kTau = 2 * glm::pi<double>();

AudioClip Blank(double seconds) {
    AudioClip c;
    c.sampleRate = SoundSynth::kRate;
    c.samples.assign(static_cast<std::size_t>(seconds * SoundSynth::kRate), 0.0f);
    return c;
}

// Phases here count cycles, not radians, and only the fraction matters. Saw runs from -1 to 1 with
// its jump at half a cycle: 0.25 gives 0.5 and 0.75 gives -0.5.
double Saw(double phase) { return 2 * (phase - std::floor(phase + 0.5)); }
double Square(double phase, double duty = 0.5) { return (phase - std::floor(phase)) < duty ? 1 : -1; }
// Starts at its peak: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
double Triangle(double phase) { return 1 - 4 * std::fabs(phase - std::floor(phase + 0.5)); }
// Equal-tempered pitch in Hz, 12 notes to a doubling: 69 gives 440, 57 gives 220.
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Attack-decay envelope: rises over `attack` seconds, then falls exponentially (time constant).
double Env(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    // After one decay time the level is about 0.37: with attack 0.03 and decay 0.35 that is at t =
    // 0.38.
    return std::exp(-(t - attack) / decay);
}

// One-pole low-pass filter, cutoff in Hz.
struct LowPass {
    // The last output, carried from sample to sample, so each filtered signal needs a LowPass of
    // its own, stepped once per sample in order.
    double y = 0;
    double Step(double x, double cutoff) {
        // Worked out anew on each call, so a caller can sweep the cutoff while the sound runs. A
        // higher cutoff brings the factor nearer to 1, and the output follows the input more
        // closely.
        const double a = 1 - std::exp(-kTau * cutoff / SoundSynth::kRate);
        y += a * (x - y);
        return y;
    }
};

// Scales the clip so its loudest sample lands on `peak`, which sets how loud the sounds are next
// to each other. A silent clip is left as it is, since there is nothing to divide by.
void Normalize(AudioClip& c, float peak) {
    float m = 0;
    for (float s : c.samples) m = std::max(m, std::fabs(s));
    if (m <= 0) return;
    for (float& s : c.samples) s *= peak / m;
}

}  // namespace

AudioClip SoundSynth::Engine() {
    // 0.5 s holding whole cycles of every part (56, 112 and 12 Hz), so the loop has no seam.
    AudioClip c = Blank(0.5);
    // The half second holds 28, 56 and 6 cycles of the three parts; a new length or frequency has
    // to keep these counts whole.
    LowPass lp;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> noise(-1, 1);
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double rumble = 0.6 * Saw(56 * t) + 0.35 * Square(112 * t, 0.3) + 0.1 * noise(rng);
        // Swings the level between 0.5 and 1 twelve times a second.
        const double throb = 0.75 + 0.25 * std::sin(kTau * 12 * t);
        c.samples[i] = static_cast<float>(lp.Step(rumble * throb, 700));
    }
    Normalize(c, 0.45f);
    return c;
}

AudioClip SoundSynth::Boost() {
    AudioClip c = Blank(0.9);
    LowPass lp;
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> noise(-1, 1);
    double phase = 0;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double sweep = 180 + 700 * std::min(1.0, t / 0.5);  // a rising whoosh
        // The phase is summed step by step because the pitch moves; multiplying the current pitch
        // by t would bend the sweep away from the intended frequencies. The same holds for the
        // falling tones in Hit and Explosion.
        phase += sweep / kRate;
        const double hiss = lp.Step(noise(rng), 400 + 4000 * std::min(1.0, t / 0.4));
        const double env = Env(t, 0.03, 0.35);
        c.samples[i] = static_cast<float>(env * (0.55 * hiss + 0.45 * Saw(phase) * 0.6));
    }
    Normalize(c, 0.7f);
    return c;
}

AudioClip SoundSynth::Hit() {
    AudioClip c = Blank(0.3);
    LowPass lp;
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> noise(-1, 1);
    double phase = 0;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += (40 + 80 * std::exp(-t / 0.04)) / kRate;  // a thump falling from 120 to 40 Hz
        const double crunch = lp.Step(noise(rng), 2500) * Env(t, 0.001, 0.05);
        const double thump = std::sin(kTau * phase) * Env(t, 0.002, 0.09);
        c.samples[i] = static_cast<float>(0.6 * crunch + 0.8 * thump);
    }
    Normalize(c, 0.85f);
    return c;
}

AudioClip SoundSynth::Explosion() {
    AudioClip c = Blank(1.6);
    // Body and crackle each take their own filter and their own noise draw, so the two layers do
    // not move together.
    LowPass lp, lp2;
    std::mt19937 rng(14);
    std::uniform_real_distribution<double> noise(-1, 1);
    double phase = 0;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The cutoff falls from 2000 Hz towards 200 Hz, so the blast starts bright and turns dull;
        // at 0.15 s it is about 862 Hz.
        const double body = lp.Step(noise(rng), 200 + 1800 * std::exp(-t / 0.15)) * Env(t, 0.004, 0.45);
        const double crackle = lp2.Step(noise(rng), 5000) * Env(t, 0.001, 0.08);
        phase += (30 + 50 * std::exp(-t / 0.2)) / kRate;
        const double rumble = std::sin(kTau * phase) * Env(t, 0.01, 0.5);
        c.samples[i] = static_cast<float>(1.0 * body + 0.35 * crackle + 0.7 * rumble);
    }
    Normalize(c, 0.95f);
    return c;
}

AudioClip SoundSynth::Pickup() {
    AudioClip c = Blank(0.32);
    const double notes[] = {Midi(79), Midi(84), Midi(88)};  // G, C, E rising
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Notes start every 0.07 s and the last one keeps the rest of the clip: t = 0.10 gives
        // note 1 at local time 0.03, while t = 0.25 would give 3 and is held at 2, local time
        // 0.11.
        const int k = std::min(2, static_cast<int>(t / 0.07));
        const double local = t - 0.07 * k;
        const double tone = 0.6 * Square(notes[k] * t, 0.25) + 0.4 * std::sin(kTau * notes[k] * t);
        c.samples[i] = static_cast<float>(tone * Env(local, 0.003, k == 2 ? 0.12 : 0.05));
    }
    Normalize(c, 0.5f);
    return c;
}

AudioClip SoundSynth::Button() {
    AudioClip c = Blank(0.07);
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        c.samples[i] = static_cast<float>(std::sin(kTau * 1400 * t) * Env(t, 0.001, 0.015) +
                                          0.3 * std::sin(kTau * 2800 * t) * Env(t, 0.001, 0.008));
    }
    Normalize(c, 0.45f);
    return c;
}

AudioClip SoundSynth::Placeholder() {
    AudioClip c = Blank(0.12);
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        c.samples[i] = static_cast<float>(0.25 * std::sin(kTau * 660 * t) * Env(t, 0.005, 0.04));
    }
    return c;
}

AudioClip SoundSynth::MusicLoop(double bpm, const std::vector<Chord>& chords, float brightness) {
    const double beat = 60.0 / bpm;
    // Each chord lasts two bars of four beats. Four chords at 100 bpm make 8 bars of 2.4 s, 19.2 s
    // in all. An empty chord list gives an empty clip, and the sample loop that indexes chords
    // never runs.
    const int bars = 2 * static_cast<int>(chords.size());
    AudioClip c = Blank(bars * 4 * beat);
    const std::size_t total = c.samples.size();
    std::mt19937 rng(15);
    std::uniform_real_distribution<double> noise(-1, 1);
    LowPass leadFilter, hatFilter;
    double bassPhase = 0, leadPhase = 0;
    double hatLow = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double beats = t / beat;
        // At 100 bpm, t = 7 s is beat 11.67: bar 2, so the second chord, 3.67 beats into the bar.
        // That is beat 3, 0.4 s old, and eighth 7, 0.1 s old.
        const int bar = static_cast<int>(beats / 4);
        const double inBar = beats - 4 * bar;
        const Chord& chord = chords[static_cast<std::size_t>(bar / 2) % chords.size()];
        // Chord roots are semitone offsets from note 57: -4 with a major third gives 53, 57 and
        // 60, which is F, A and C.
        const int root = 57 + chord.root;  // around A3
        const int third = chord.minor ? 3 : 4;
        // Bass: root and fifth on the beats, a triangle an octave down.
        const int beatInBar = static_cast<int>(inBar);
        const double beatT = (inBar - beatInBar) * beat;
        const int bassNote = root - 12 + (beatInBar == 2 ? 7 : 0);
        // The phase runs on across note changes, so a new note alters the pitch without a jump in
        // the wave.
        bassPhase += Midi(bassNote) / kRate;
        const double bass = Triangle(bassPhase) * Env(beatT, 0.005, 0.35);
        // Arpeggio: chord tones in eighths, up and down.
        const int eighth = static_cast<int>(inBar * 2);
        const double eighthT = (inBar * 2 - eighth) * beat / 2;
        static const int shape[] = {0, 1, 2, 3, 2, 1, 2, 3};
        const int tones[] = {0, third, 7, 12};
        // For a minor chord on 57 the bar climbs 69, 72, 76, 81 and then goes 76, 72, 76, 81.
        const int leadNote = root + 12 + tones[shape[eighth % 8]];
        leadPhase += Midi(leadNote) / kRate;
        const double raw = (1 - brightness) * Triangle(leadPhase) + brightness * Square(leadPhase, 0.3);
        const double lead = leadFilter.Step(raw, 1200 + 3000 * brightness) * Env(eighthT, 0.004, 0.12);
        // Drums: kick on 1 and 3, snare on 2 and 4, closed hats on every eighth.
        const double kickT = beatT;
        const double kick = (beatInBar % 2 == 0) ? std::sin(kTau * (45 + 90 * std::exp(-kickT / 0.03)) * kickT) *
                                                        Env(kickT, 0.001, 0.12)
                                                  : 0.0;
        // One draw feeds both snare and hat.
        const double n = noise(rng);
        const double snare = (beatInBar % 2 == 1) ? n * Env(beatT, 0.001, 0.07) : 0.0;
        // Subtracting the low-passed noise from the noise itself leaves the part above roughly
        // 6000 Hz, which makes the hat thin and sharp.
        hatLow = hatFilter.Step(n, 6000);
        const double hat = (n - hatLow) * Env(eighthT, 0.0005, 0.02);
        c.samples[i] = static_cast<float>(0.42 * bass + 0.3 * lead + 0.5 * kick + 0.16 * snare + 0.12 * hat);
    }
    // A few milliseconds of fade at both ends keep the loop's seam from clicking.
    const std::size_t fade = static_cast<std::size_t>(0.004 * kRate);
    // The first and last samples are both multiplied by 0, so the wave meets itself at silence.
    // The check against total keeps the mirrored index from running below zero.
    for (std::size_t i = 0; i < fade && i < total; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        c.samples[i] *= g;
        c.samples[total - 1 - i] *= g;
    }
    Normalize(c, 0.6f);
    return c;
}

// The lock is held while a clip is made, so two threads asking for one name share a single clip,
// and other callers wait meanwhile. Finished clips stay in the map for the life of the process; an
// unknown name gives nullptr and is not stored.
std::shared_ptr<const AudioClip> SoundSynth::Get(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const AudioClip>> made;
    std::lock_guard lock(mutex);
    if (auto it = made.find(name); it != made.end()) return it->second;
    AudioClip clip;
    if (name == "engine") clip = Engine();
    else if (name == "boost") clip = Boost();
    else if (name == "hit") clip = Hit();
    else if (name == "explosion") clip = Explosion();
    else if (name == "pickup") clip = Pickup();
    else if (name == "button") clip = Button();
    else if (name == "placeholder") clip = Placeholder();
    // The lobby: Am F C G, unhurried and soft. The match: Em C G D, faster and brighter.
    else if (name == "menu_loop") clip = MusicLoop(100, {{0, true}, {-4, false}, {3, false}, {-2, false}}, 0.25f);
    else if (name == "match_loop") clip = MusicLoop(128, {{7, true}, {3, false}, {-2, false}, {5, false}}, 0.7f);
    else return nullptr;
    auto shared = std::make_shared<const AudioClip>(std::move(clip));
    made[name] = shared;
    return shared;
}

// Kept by hand next to the chain in Get, so a new sound goes in both. "placeholder" is left out
// although Get accepts it.
std::vector<std::string> SoundSynth::Names() {
    return {"engine", "boost", "hit", "explosion", "pickup", "button", "menu_loop", "match_loop"};
}

}  // namespace vx::engine
