/*
 * Emits particles and ages them on the CPU, one time step at a time. Update feeds the frame's time
 * to Simulate, which first moves and removes the living particles, then emits by bursts and rate,
 * and last sets size and colour from age. Play and Stop only change the emission state that
 * Simulate reads, while Emit adds particles directly in either state. All random draws come from
 * one generator seeded in Awake, so their order decides the result.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace vx::engine {

VX_REGISTER(ParticleBurst)
VX_REGISTER(ParticleSystem)

void ParticleBurst::Describe(Describer<ParticleBurst>& d) {
    d.Field("time", &ParticleBurst::time).Min(0);
    d.Field("count", &ParticleBurst::count).Range(0, 10000);
}

void ParticleSystem::Describe(Describer<ParticleSystem>& d) {
    d.Field("duration", &ParticleSystem::duration).Min(0.001);
    d.Field("looping", &ParticleSystem::looping);
    d.Field("playOnAwake", &ParticleSystem::playOnAwake);
    d.Field("maxParticles", &ParticleSystem::maxParticles).Range(0, 100000);
    d.Field("rateOverTime", &ParticleSystem::rateOverTime).Min(0);
    d.Field("bursts", &ParticleSystem::bursts);
    d.Field("startLifetime", &ParticleSystem::startLifetime);
    d.Field("startSpeed", &ParticleSystem::startSpeed);
    d.Field("startSize", &ParticleSystem::startSize);
    d.Field("endSizeScale", &ParticleSystem::endSizeScale).Min(0);
    d.Field("startColor", &ParticleSystem::startColor);
    d.Field("endColor", &ParticleSystem::endColor);
    d.Field("gravityModifier", &ParticleSystem::gravityModifier);
    d.Field("drag", &ParticleSystem::drag).Min(0);
    d.Field("spreadAngle", &ParticleSystem::spreadAngle).Range(0, 180);
    d.Field("shapeRadius", &ParticleSystem::shapeRadius).Min(0);
    d.Field("additive", &ParticleSystem::additive);
    d.Field("seed", &ParticleSystem::seed);
    d.Method("Play", &ParticleSystem::Play);
    d.Method("Stop", &ParticleSystem::Stop);
    d.Method("Clear", &ParticleSystem::Clear);
}

void ParticleSystem::Awake() {
    // A nonzero seed repeats the same sequence of draws on each run; 0 derives the seed from the
    // instance ID, cut to 32 bits.
    rng_.seed(seed != 0 ? seed : static_cast<std::uint32_t>(GetInstanceID() * 2654435761u));
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Stop();
    Clear();
}

void ParticleSystem::Update() { Simulate(static_cast<float>(Time::deltaTime())); }

void ParticleSystem::Play() {
    playing_ = true;
    time_ = 0;
    rateAccumulator_ = 0;
    // Bursts at time 0 leave on the next step, from wherever the emitter stands by then.
    startBursts_ = true;
}

void ParticleSystem::Stop() {
    playing_ = false;
    startBursts_ = false;
}

void ParticleSystem::Clear() { particles_.clear(); }

// Takes the range in either order. Equal ends return at once without using up a random number, so
// widening a range shifts the later draws.
float ParticleSystem::Draw(const Vector2& range) {
    const float lo = std::min(range.x, range.y), hi = std::max(range.x, range.y);
    if (hi <= lo) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(rng_);
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    std::uniform_real_distribution<float> unit(0, 1);
    // A direction within the cone: cos(theta) uniform over [cos(spread), 1] spreads evenly.
    const float cosMax = std::cos(glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f)));
    // At a spread of 90 degrees cosMax is 0 and cosTheta runs from 1 down to 0; at 180 it reaches
    // -1, the full sphere.
    const float cosTheta = 1 - unit(rng_) * (1 - cosMax);
    const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    const float phi = unit(rng_) * 2 * glm::pi<float>();
    const Vector3 local{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
    const Transform& t = transform();
    const Vector3 dir = t.rotation() * local;

    Vector3 offset{0};
    if (shapeRadius > 0) {
        // A point inside the sphere: a direction and a radius with the cube root's spread.
        const float u = 2 * unit(rng_) - 1, a = unit(rng_) * 2 * glm::pi<float>();
        const float s = std::sqrt(std::max(0.0f, 1 - u * u));
        // Half the radius encloses an eighth of the volume, and cbrt(0.125) = 0.5 matches that;
        // without the root, points would crowd the centre.
        offset = Vector3{s * std::cos(a), s * std::sin(a), u} * (shapeRadius * std::cbrt(unit(rng_)));
    }

    Particle p;
    p.position = t.position() + offset;
    p.velocity = dir * Draw(startSpeed);
    // The floor keeps the division of age by lifetime in Simulate away from zero.
    p.lifetime = std::max(0.001f, Draw(startLifetime));
    p.startSize = p.size = Draw(startSize);
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::EmitBursts(float from, float to) {
    // Open at the start and closed at the end, so back-to-back steps fire a burst on their shared
    // boundary once. A burst at time 0 therefore needs the call with (-1, 0).
    for (const ParticleBurst& b : bursts)
        if (b.time > from && b.time <= to) Emit(b.count);
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // Age and move what lives first, so particles emitted in this step start at their origin.
    const Vector3 gravity{0, -kGravity * gravityModifier, 0};
    // Exponential decay makes two half steps slow a particle by the same factor as one whole step.
    const float keep = drag > 0 ? std::exp(-drag * dt) : 1.0f;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
    }
    // Removing the dead before emission frees their places under maxParticles for this step.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    // Stands outside the dt check, so these bursts leave even on a step of zero length.
    if (playing_ && startBursts_) {
        startBursts_ = false;
        EmitBursts(-1, 0);
    }
    if (playing_ && dt > 0) {
        float remaining = dt;
        // Splits the step at cycle ends: with duration 1, time_ 0.9 and dt 0.3, it runs 0.1,
        // wraps, then runs 0.2. This relies on a duration above 0, since a looping pass must use
        // up some time.
        while (playing_ && remaining > 0) {
            const float step = std::min(remaining, duration - time_);
            const float before = time_;
            time_ += step;
            remaining -= step;
            EmitBursts(before, time_);
            // The fraction carries over: at 10 per second and steps of 0.016 s, each adds 0.16, so
            // the seventh reaches 1.12, emits one and keeps 0.12.
            rateAccumulator_ += rateOverTime * step;
            const int whole = static_cast<int>(rateAccumulator_);
            rateAccumulator_ -= static_cast<float>(whole);
            Emit(whole);
            if (time_ >= duration) {
                if (looping) {
                    time_ = 0;
                    EmitBursts(-1, 0);
                } else {
                    playing_ = false;
                }
            }
        }
    }

    // Runs after emission so new particles get their colour too. With endSizeScale 0.5, a particle
    // halfway through its life has 0.75 of its start size.
    for (Particle& p : particles_) {
        const float t = p.age / p.lifetime;
        p.size = p.startSize * (1 + (endSizeScale - 1) * t);
        p.color = Color::Lerp(startColor, endColor, t);
    }
}

}  // namespace vx::engine
