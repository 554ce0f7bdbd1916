#include "game/Morphing/Scale.h"

#include "engine/core/Smoothing.h"
#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "game/Shared/GameInput.h"

#include <algorithm>

namespace Morphing {

ENGINE_REGISTER_COMPONENT(Scale, "Morphing.Scale",
                          "The player's shape value, which follows the drag on the screen.")

void Scale::Reflect(Engine::Fields<Scale>& f) {
    f.Field("_maxSpeed", &Scale::_maxSpeed)
        .Field("_smoothTime", &Scale::_smoothTime)
        .Field("_screenDelta", &Scale::_screenDelta);
}

void Scale::OnCreate() {
    // Both axes go by the width, so the same number of pixels moves the target equally
    // whichever way the finger goes. Read once: turning the phone later keeps the feel.
    const float width =
        std::max(static_cast<float>(Engine::Runtime::Current().ScreenSize().x), 1.0f);
    _normalScale = glm::vec2(_screenDelta / width, _screenDelta / width);
    _targetValue = _DefaultPos;
    _value = _DefaultPos;
}

void Scale::OnFirstFrame() {
    Shared::GameInput::CursorPressedEvent.Subscribe<&Scale::OnPressed>(this);
    Shared::GameInput::CursorReleasedEvent.Subscribe<&Scale::OnReleased>(this);
    Shared::GameInput::CursorUpdatedEvent.Subscribe<&Scale::OnUpdated>(this);
}

void Scale::OnDestroy() {
    Shared::GameInput::CursorPressedEvent.Unsubscribe<&Scale::OnPressed>(this);
    Shared::GameInput::CursorReleasedEvent.Unsubscribe<&Scale::OnReleased>(this);
    Shared::GameInput::CursorUpdatedEvent.Unsubscribe<&Scale::OnUpdated>(this);
}

void Scale::OnPressed(glm::vec2 pos) {
    _lastPos = pos;
    // A new drag goes on from the shape the character has now, not from the rest pose.
    _targetValue = _value;
    _updateTime = Engine::Time::GameTime();
}

void Scale::OnUpdated(glm::vec2 pos) {
    const glm::vec2 d = pos - _lastPos;
    _lastPos = pos;
    _targetValue += d * _normalScale;
    UpdateValue(_targetValue);
}

void Scale::OnReleased() {
    UpdateValue(_DefaultPos);
}

void Scale::UpdateValue(glm::vec2 targetValue) {
    const float now = Engine::Time::GameTime();
    const float delta = now - _updateTime;
    _updateTime = now;
    _value = Engine::SmoothTowards(_value, targetValue, _velosity, _smoothTime, _maxSpeed, delta);
    ValueChangedEvent.Raise(_value);
}

} // namespace Morphing
