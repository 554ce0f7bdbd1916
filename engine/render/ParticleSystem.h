#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/render/Gradient.h"
#include "engine/scene/TypeRegistry.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

namespace Engine {

// Sparks, dust and confetti: small camera-facing quads thrown from the object's position
// into the world, where they fly on their own (moving the emitter afterwards does not move
// them). A play emits `_burst` at once and then `_rate` a second for `_duration` seconds
// (0: until stopped); each particle lives `_lifetime` (± `_lifetimeSpread`, a fraction),
// leaves at `_speed` (± `_speedSpread`) within `_spread` degrees of `_direction`, falls under
// `_gravity`, slows by `_drag` a second, and takes its colour from `_colorOverLife` (times
// one of `_colors`, picked at its birth) and its size from `_startSize` to `_endSize` over
// its life. Every random choice comes from `_seed`, so a headless run repeats exactly.
//
// The particles live in a pool of `_maxParticles` made when the emitter is created:
// emitting, flying and dying allocate nothing, and what the pool cannot hold is not emitted.
class ParticleSystem : public Component {
public:
    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float age = 0;
        float lifetime = 1;
        Color tint;
    };

    // Emits the burst and starts the rate.
    void Play();
    // Stops the rate; the particles in flight live out their lives.
    void Stop();
    // `count` particles from the emitter's position now.
    void Emit(std::int32_t count);
    // `count` particles from `position`, wherever the emitter is.
    void EmitAt(glm::vec3 position, int count);
    // The burst alone, from `position` (a spark where something happened).
    void BurstAt(glm::vec3 position) { EmitAt(position, _burst); }
    void Clear() { _alive.clear(); }

    bool Playing() const { return _playing; }
    std::span<const Particle> Particles() const { return _alive; }
    int MaxParticles() const { return _maxParticles; }
    // What a particle looks like now.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    // The emitters that are enabled on active objects, for drawing.
    static const std::vector<ParticleSystem*>& Enabled();

    void OnCreate() override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDisable() override;

    static void Reflect(Fields<ParticleSystem>& f);
    static void ResetStatics();

private:
    float Random01();
    float Spread(float value, float spread);
    glm::vec3 Direction();

    int _maxParticles = 64;
    int _burst = 16;
    float _rate = 0;
    float _duration = 0;
    bool _playOnStart = false;
    float _lifetime = 1;
    float _lifetimeSpread = 0.2f;
    float _speed = 3;
    float _speedSpread = 0.3f;
    glm::vec3 _direction{0, 1, 0};
    float _spread = 180;
    float _radius = 0;
    glm::vec3 _gravity{0, -9.81f, 0};
    float _drag = 0;
    Gradient _colorOverLife;
    std::vector<Color> _colors;
    float _startSize = 0.2f;
    float _endSize = 0;
    int _seed = 1;

    std::vector<Particle> _alive;
    std::uint64_t _state = 0;
    bool _playing = false;
    float _playedFor = 0;
    float _owed = 0; // a fraction of a particle the rate has not emitted yet
};

} // namespace Engine
