#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Misc {

// Swings its object along `_direction` around its start position on a sine curve: out to
// +_direction and back in `_period` seconds, a full cycle in twice that.
class LeftRightMovement : public Engine::Component {
public:
    // The swing, for readers of the level ahead (the autopilot): it spans start +- direction.
    glm::vec3 Direction() const { return _direction; }
    glm::vec3 StartPosition() const { return _startPos; }

    void OnFirstFrame() override;
    void OnPhysicsStep() override;

    static void Reflect(Engine::Fields<LeftRightMovement>& f);

private:
    glm::vec3 _direction{1.0f, 0.0f, 0.0f};
    float _period = 1;
    float _time = 0;
    glm::vec3 _startPos{0.0f};
    Engine::Ref<Engine::Transform> _myTrans;
    bool _periodReported = false;
};

} // namespace Misc
