#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Morphing {

// Lifts its object a little, in the object's own up direction, while the screen is
// pressed, and lets it settle back on release. The lift is added as a change of position
// each frame, on top of whatever else moves the object.
class FlyDoll : public Engine::Component {
public:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

    glm::vec3 CurrentHeight() const { return _currentHeight; }

    static void Reflect(Engine::Fields<FlyDoll>& f);

private:
    void OnLevelStart();
    void OnPressed(glm::vec2 pos);
    void OnReleased();

    float _maxHeight = 0.1f;
    float _smooth = 0.1f;
    glm::vec3 _currentHeight{0.0f};
    glm::vec3 _target{0.0f};
    glm::vec3 _velocity{0.0f};
};

} // namespace Morphing
