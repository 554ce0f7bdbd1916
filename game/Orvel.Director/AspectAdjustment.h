#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Orvel::Director {

// Corrects the framing for the screen's shape, once, on its first frame: moves its object
// along its own forward axis by its distance from `_targetTransform` times the arcsine of
// how far the screen's aspect is from the reference `_defaultAspect` (width, height), with
// one factor for wider screens and one for the rest. On the object that carries a camera
// follower it must come before the follower, which keeps the offset it finds first.
class AspectAdjustment : public Engine::Component {
public:
    void OnFirstFrame() override;

    static void Reflect(Engine::Fields<AspectAdjustment>& f);

private:
    void Adjust();

    Engine::Ref<Engine::Transform> _targetTransform;
    glm::vec2 _defaultAspect{0.0f};
    float _positiveEffect = 0.0f;
    float _negativeEffect = 0.0f;
};

} // namespace Orvel::Director
