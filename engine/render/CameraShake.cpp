#include "engine/render/CameraShake.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine {

ENGINE_REGISTER_COMPONENT(CameraShake, "CameraShake",
                          "Shakes the picture of the camera on its object for a moment, without "
                          "moving the object.")

namespace {

// Below this the shake is over: a hundredth of a millimetre at the default amplitude.
constexpr float kDone = 1e-4f;

// A phase from 0 to 2 pi for each of the path's waves, from the seed.
float Phase(int seed, std::uint32_t wave) {
    std::uint32_t h = static_cast<std::uint32_t>(seed) * 0x9E3779B9u + wave * 0x85EBCA6Bu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<float>(h % 100000u) / 100000.0f * 6.2831853f;
}

// A smooth wobble from -1 to 1: two waves whose ratio is not rational, so it never repeats
// within a shake.
float Wobble(float cycles, int seed, std::uint32_t axis) {
    const float tau = 6.2831853f;
    return 0.6f * std::sin(tau * cycles + Phase(seed, axis * 2)) +
           0.4f * std::sin(tau * cycles * 1.618f + Phase(seed, axis * 2 + 1));
}

} // namespace

void CameraShake::Reflect(Fields<CameraShake>& f) {
    f.Field("_amplitude", &CameraShake::_amplitude)
        .Range(0, 10)
        .Field("_frequency", &CameraShake::_frequency)
        .Range(0, 100)
        .Field("_decay", &CameraShake::_decay)
        .Range(0, 1000)
        .Field("_seed", &CameraShake::_seed);
    f.Operation("Shake", &CameraShake::Shake).Operation("ShakeBy", &CameraShake::ShakeBy);
}

void CameraShake::Shake() {
    ShakeBy(1.0f);
}

void CameraShake::ShakeBy(float strength) {
    if (!std::isfinite(strength)) {
        return;
    }
    if (_strength <= 0.0f) {
        _time = 0.0f;
    }
    _strength = std::clamp(_strength + strength, 0.0f, 1.0f);
}

void CameraShake::OnFirstFrame() {
    if (GetComponent<Camera>() == nullptr) {
        Log::Error("CameraShake has no camera on its object to shake", this);
    }
}

void CameraShake::OnFrame() {
    if (_strength <= 0.0f) {
        return;
    }
    const float dt = Time::FrameTime();
    _time += dt;
    _strength *= std::exp(-_decay * dt);
    if (_strength * _amplitude < kDone) {
        _strength = 0.0f;
    }
    const float cycles = _time * _frequency;
    const float size = _amplitude * _strength;
    _offset = glm::vec3(Wobble(cycles, _seed, 0), Wobble(cycles, _seed, 1), 0.0f) * size;
    Apply();
}

void CameraShake::OnDisable() {
    _strength = 0.0f;
    _offset = glm::vec3(0.0f);
    Apply();
}

void CameraShake::Apply() {
    if (Camera* camera = GetComponent<Camera>()) {
        camera->SetViewOffset(_offset);
    }
}

} // namespace Engine
