#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Morphing {

// The player's shape value: a drag on the screen moves a target, and the value follows it
// through critically damped smoothing, one step per frame; with the pointer up it relaxes
// to the rest pose (0, 0). x is the horizontal and y the vertical part of the pose.
class Scale : public Engine::Component {
public:
    // Raised with the new value after every smoothing step, also when it did not change.
    Engine::Event<Scale, glm::vec2> ValueChangedEvent;

    glm::vec2 Value() const { return _value; }
    // Where the value is heading: the drag's target while pressed, the last one after.
    glm::vec2 TargetValue() const { return _targetValue; }
    // Value units per pixel of drag, per axis.
    glm::vec2 ValuePerPixel() const { return _normalScale; }
    // The smoothing's state and settings.
    glm::vec2 Velocity() const { return _velosity; }
    float SmoothTime() const { return _smoothTime; }
    float MaxSpeed() const { return _maxSpeed; }

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<Scale>& f);

private:
    static constexpr glm::vec2 _DefaultPos{0.0f, 0.0f};

    void OnPressed(glm::vec2 pos);
    void OnReleased();
    void OnUpdated(glm::vec2 pos);
    void UpdateValue(glm::vec2 targetValue);

    float _maxSpeed = 10;
    float _smoothTime = 0.2f;
    float _screenDelta = 4;
    glm::vec2 _lastPos{0.0f};
    glm::vec2 _normalScale{0.0f};
    glm::vec2 _targetValue{0.0f};
    glm::vec2 _velosity{0.0f};
    float _updateTime = 0;
    glm::vec2 _value{0.0f};
};

} // namespace Morphing
