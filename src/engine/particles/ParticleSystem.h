#pragma once
// ParticleSystem: a CPU particle emitter. It emits by rate and by timed bursts while it plays,
// moves its particles in world space (speed, spread, gravity, drag) and fades their size and
// colour over their life. It draws nothing itself: the window reads Particles() every frame
// and draws each one as a camera-facing square, so headless runs and tests simulate exactly
// what a player would see.
//
// Life: stopped -> Play (on enable when playOnAwake) -> playing: emits for `duration` seconds
// (again and again when looping) -> stopped: no more emission, live particles go on until
// they die -> not alive (no particles, not playing). Disabling the component or deactivating
// its object stops it and clears its particles. The simulation runs in Update on scaled
// game time; a system under a paused clock (timeScale 0) stands still.

#include <cstdint>
#include <random>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace vx::engine {

// `count` particles at once, `time` seconds after the emission cycle began.
struct ParticleBurst {
    VX_RECORD(ParticleBurst)
public:
    float time = 0;  // seconds into the cycle
    int count = 10;
    static void Describe(Describer<ParticleBurst>& d);
};

// One live particle as the window draws it.
struct Particle {
    Vector3 position{0};  // world space, metres
    Vector3 velocity{0};  // metres per second
    float age = 0;        // seconds since emission
    float lifetime = 1;   // seconds it lives in all
    float startSize = 1;  // metres
    float size = 1;       // edge of the drawn square now, metres
    Color color;          // colour now; color.a is the opacity, 0..1
};

class ParticleSystem : public Component {
    VX_TYPE(ParticleSystem, Component)
public:
    static constexpr float kGravity = 9.81f;  // m/s^2, scaled by gravityModifier

    // Settings (editor data). Ranges are (lowest, highest), each particle drawing uniformly.
    float duration = 1;               // seconds of one emission cycle
    bool looping = false;
    bool playOnAwake = true;          // plays whenever it is enabled
    int maxParticles = 200;           // emission beyond it is dropped
    float rateOverTime = 0;           // particles per second while playing
    std::vector<ParticleBurst> bursts;
    Vector2 startLifetime{1, 1};      // seconds
    Vector2 startSpeed{5, 5};         // m/s
    Vector2 startSize{0.3f, 0.3f};    // metres
    float endSizeScale = 1;           // size at the end of life, as a multiple of the start size
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};       // colour at the end of life, blended linearly
    float gravityModifier = 0;        // 1: falls at kGravity
    float drag = 0;                   // fraction of velocity lost per second
    // Particles leave along the object's forward (+Z) within this half-angle, degrees:
    // 0 a straight jet, 90 a hemisphere, 180 every direction.
    float spreadAngle = 25;
    float shapeRadius = 0;            // metres: start points inside a sphere of this radius
    bool additive = true;             // drawn with additive blending (fire, sparks); else alpha
    std::uint32_t seed = 0;           // 0: a seed of its own per instance

    // Starts a new emission cycle from its beginning (a running one restarts); its first
    // particles leave on the next step.
    void Play();
    // No more emission; live particles live out their lives.
    void Stop();
    // Removes every live particle at once.
    void Clear();
    bool IsPlaying() const { return playing_; }
    // Playing or has live particles: an effect whose system is not alive has ended.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    // Seconds into the current emission cycle.
    float time() const { return time_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& Particles() const { return particles_; }
    // Emits `count` particles now, playing or not (within maxParticles).
    void Emit(int count);
    // Advances the simulation by `dt` seconds (Update does it with the frame's time step).
    void Simulate(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Describe(Describer<ParticleSystem>& d);

private:
    float Draw(const Vector2& range);
    void EmitOne();
    void EmitBursts(float from, float to);

    std::vector<Particle> particles_;
    std::mt19937 rng_;
    bool playing_ = false;
    float time_ = 0;
    float rateAccumulator_ = 0;
    bool startBursts_ = false;  // the cycle's time-0 bursts are still to leave
};

}  // namespace vx::engine
