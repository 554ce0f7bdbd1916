/*
 * Flies a capped pool of particles and keeps the list of enabled emitters that drawing walks.
 * Bursts, the per-frame rate and outside calls all go through EmitAt, which adds to the pool;
 * OnFrame then ages, moves and removes what is there. Every random draw advances the one state
 * seeded in OnCreate, so the order of the draws is part of the result: adding or moving one
 * changes the particles that follow. Play and Stop govern only the rate, never particles already
 * in flight.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/runtime/Runtime.h"

#include <algorithm>
#include <cmath>

namespace Engine {

ENGINE_REGISTER_COMPONENT(ParticleSystem, "ParticleSystem",
                          "Throws small camera-facing quads (sparks, dust, confetti) into the "
                          "world, in bursts or at a rate.")

namespace {
// A function-local static is built on first use, so code that runs during static initialisation
// cannot find the list unconstructed.
std::vector<ParticleSystem*>& EnabledSystems() {
    static std::vector<ParticleSystem*> systems;
    return systems;
}
[[maybe_unused]] const bool kReset = RegisterStaticReset(&ParticleSystem::ResetStatics);
constexpr float kTau = 6.2831853f;
} // namespace

void ParticleSystem::Reflect(Fields<ParticleSystem>& f) {
    f.Field("_maxParticles", &ParticleSystem::_maxParticles)
        .Range(1, 10000)
        .Field("_burst", &ParticleSystem::_burst)
        .Range(0, 10000)
        .Field("_rate", &ParticleSystem::_rate)
        .Range(0, 10000)
        .Field("_duration", &ParticleSystem::_duration)
        .Range(0, 3600)
        .Field("_playOnStart", &ParticleSystem::_playOnStart)
        .Field("_lifetime", &ParticleSystem::_lifetime)
        .Range(0.01, 600)
        .Field("_lifetimeSpread", &ParticleSystem::_lifetimeSpread)
        .Range(0, 1)
        .Field("_speed", &ParticleSystem::_speed)
        .Range(0, 1000)
        .Field("_speedSpread", &ParticleSystem::_speedSpread)
        .Range(0, 1)
        .Field("_direction", &ParticleSystem::_direction)
        .Field("_spread", &ParticleSystem::_spread)
        .Range(0, 180)
        .Field("_radius", &ParticleSystem::_radius)
        .Range(0, 1000)
        .Field("_gravity", &ParticleSystem::_gravity)
        .Field("_drag", &ParticleSystem::_drag)
        .Range(0, 100)
        .Field("_colorOverLife", &ParticleSystem::_colorOverLife)
        .Field("_colors", &ParticleSystem::_colors)
        .Items(0, 64)
        .Field("_startSize", &ParticleSystem::_startSize)
        .Range(0, 100)
        .Field("_endSize", &ParticleSystem::_endSize)
        .Range(0, 100)
        .Field("_seed", &ParticleSystem::_seed);
    f.Operation("Play", &ParticleSystem::Play)
        .Operation("Stop", &ParticleSystem::Stop)
        .Operation("Emit", &ParticleSystem::Emit);
}

void ParticleSystem::ResetStatics() {
    EnabledSystems().clear();
}

const std::vector<ParticleSystem*>& ParticleSystem::Enabled() {
    return EnabledSystems();
}

void ParticleSystem::OnCreate() {
    // EmitAt stops at _maxParticles, so with this much reserved its push_back does not reallocate.
    _alive.reserve(static_cast<size_t>(_maxParticles));
    // splitmix64's seeding: nearby seeds give unrelated sequences.
    _state = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_seed)) * 0x9E3779B97F4A7C15ull +
             0xD1B54A32D192ED03ull;
}

void ParticleSystem::OnEnable() {
    EnabledSystems().push_back(this);
}

void ParticleSystem::OnDisable() {
    // Erasing a pointer that is not there does nothing, so this also holds after ResetStatics has
    // emptied the list.
    auto& systems = EnabledSystems();
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

void ParticleSystem::OnFirstFrame() {
    if (_playOnStart) {
        Play();
    }
}

float ParticleSystem::Random01() {
    // splitmix64: small, fast and the same on every platform.
    std::uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits, as many as a float holds exactly, over 2^24: the result runs from 0 to just
    // under 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

float ParticleSystem::Spread(float value, float spread) {
    // A value of 3 with a spread of 0.3 gives 2.1 to 3.9. A draw is used even when the spread is
    // 0.
    return value * (1.0f + spread * (Random01() * 2.0f - 1.0f));
}

glm::vec3 ParticleSystem::Direction() {
    // Uniform over the cap of the sphere within `_spread` of the axis.
    const float length = glm::length(_direction);
    const glm::vec3 axis = length > 1e-6f ? _direction / length : glm::vec3(0, 1, 0);
    const float cosMax = std::cos(glm::radians(_spread));
    // Equal steps of height on a sphere cut equal areas, so the cosine is drawn evenly, not the
    // angle, which would crowd the axis. At 180 degrees cosMax is -1 and the whole sphere is
    // covered.
    const float cosTheta = 1.0f - Random01() * (1.0f - cosMax);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = Random01() * kTau;
    // The helper must not be nearly parallel to the axis, or the cross product would be too short
    // to normalise.
    const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(helper, axis));
    const glm::vec3 v = glm::cross(axis, u);
    return axis * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta;
}

void ParticleSystem::Play() {
    _playing = true;
    // Playing again restarts the clock but keeps the living particles, which still take up room in
    // the pool.
    _playedFor = 0;
    _owed = 0;
    Emit(_burst);
}

void ParticleSystem::Stop() {
    _playing = false;
}

void ParticleSystem::Emit(std::int32_t count) {
    EmitAt(GetTransform().Position(), count);
}

void ParticleSystem::EmitAt(glm::vec3 position, int count) {
    const int room = _maxParticles - static_cast<int>(_alive.size());
    // With 64 allowed and 60 alive, a request for 16 becomes 4; a negative count becomes 0.
    count = std::clamp(count, 0, room);
    for (int i = 0; i < count; ++i) {
        Particle p;
        const glm::vec3 direction = Direction();
        // The offset and the velocity share one direction, so a particle starts out along its own
        // path and flies away from the centre.
        p.position = position + direction * (_radius * Random01());
        p.velocity = direction * std::max(0.0f, Spread(_speed, _speedSpread));
        // The floor keeps the divisions by lifetime in ColorOf and SizeOf defined when a full
        // spread draws 0.
        p.lifetime = std::max(0.01f, Spread(_lifetime, _lifetimeSpread));
        if (!_colors.empty()) {
            const auto pick = static_cast<size_t>(Random01() * static_cast<float>(_colors.size()));
            p.tint = _colors[std::min(pick, _colors.size() - 1)];
        }
        _alive.push_back(p);
    }
}

void ParticleSystem::OnFrame() {
    const float dt = Time::FrameTime();
    // A drag of 2 over 0.1 s leaves 0.8 of the velocity; the max stops a long frame from reversing
    // it.
    const float slow = std::max(0.0f, 1.0f - _drag * dt);
    for (size_t i = 0; i < _alive.size();) {
        Particle& p = _alive[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Order does not matter to the picture; the last one fills the gap.
            p = _alive.back();
            _alive.pop_back();
            // `i` stays put, because the particle moved into this slot has not been advanced this
            // frame.
            continue;
        }
        p.velocity = (p.velocity + _gravity * dt) * slow;
        p.position += p.velocity * dt;
        ++i;
    }
    // Tested after the flight loop, so a stopped emitter's particles keep moving.
    if (!_playing) {
        return;
    }
    if (_rate > 0) {
        // At a rate of 10 and frames of 0.0625 s, 0.625 is owed, then 1.25: one is emitted and
        // 0.25 carried over. Particles refused by a full pool are not owed again.
        _owed += _rate * dt;
        const int now = static_cast<int>(_owed);
        _owed -= static_cast<float>(now);
        Emit(now);
    }
    _playedFor += dt;
    // Checked after emitting, so the frame that reaches the duration still emits its share.
    if (_duration > 0 && _playedFor >= _duration) {
        _playing = false;
    }
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    const Color c = _colorOverLife.Evaluate(p.age / p.lifetime);
    return {c.r * p.tint.r, c.g * p.tint.g, c.b * p.tint.b, c.a * p.tint.a};
}

float ParticleSystem::SizeOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return _startSize + (_endSize - _startSize) * t;
}

} // namespace Engine
