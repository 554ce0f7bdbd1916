#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Engine {

// Shakes the picture of the camera on its object for a moment. The shake moves the point
// the picture is drawn from (the camera's view offset), never the object: whatever moves
// the camera (a follower easing from where the camera stands) computes exactly what it
// would without it, and the game's screen points stay unshaken.
//
// `Shake` starts it at full strength (or adds to a shake under way, up to full); the
// strength falls by e^(-`_decay` t) and the offset is `_amplitude` x strength along the
// camera's right and up axes, moving `_frequency` times a second along a path drawn from
// `_seed`, so a run shakes the same way every time.
class CameraShake : public Component {
public:
    void Shake();
    // `strength` from 0 to 1 of the full shake, added to what is left of the current one.
    void ShakeBy(float strength);

    float Strength() const { return _strength; }
    // The current offset, in the camera's axes.
    glm::vec3 Offset() const { return _offset; }

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDisable() override;

    static void Reflect(Fields<CameraShake>& f);

private:
    void Apply();

    float _amplitude = 0.25f;
    float _frequency = 14.0f;
    float _decay = 5.0f;
    int _seed = 1;
    float _strength = 0.0f;
    float _time = 0.0f;
    glm::vec3 _offset{0.0f};
};

} // namespace Engine
