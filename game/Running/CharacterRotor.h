#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Running {

// Turns its object to face the way the character travels, smoothed over frames and biased
// towards world +z. It removes itself when the level fails or the finish is reached, and the
// facing of that moment stays.
class CharacterRotor : public Engine::Component {
public:
    glm::vec3 SpeedVector() const { return _speedVector; }

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<CharacterRotor>& f);

private:
    void StopRotation();

    float _rotationSpeed = 0.1f;
    float _forwardFactor = 0.1f;
    glm::vec3 _speedVector{0.0f};
    glm::vec3 _lastPos{0.0f};
};

} // namespace Running
