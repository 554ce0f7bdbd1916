#include "game/Running/CharacterRotor.h"

#include "engine/core/Transform.h"
#include "engine/runtime/Runtime.h"
#include "game/Shared/LevelInfo.h"

namespace Running {

ENGINE_REGISTER_COMPONENT(CharacterRotor, "Running.CharacterRotor",
                          "Turns its object to face the way the character travels.")

using Shared::LevelInfo;

void CharacterRotor::Reflect(Engine::Fields<CharacterRotor>& f) {
    f.Field("_rotationSpeed", &CharacterRotor::_rotationSpeed)
        .Field("_forwardFactor", &CharacterRotor::_forwardFactor);
}

void CharacterRotor::OnFirstFrame() {
    _speedVector = GetTransform().Forward();
    _lastPos = GetTransform().Position();
    LevelInfo::LevelFailedEvent.Subscribe<&CharacterRotor::StopRotation>(this);
    LevelInfo::FinishReachedEvent.Subscribe<&CharacterRotor::StopRotation>(this);
}

void CharacterRotor::OnFrame() {
    const glm::vec3 p = GetTransform().Position();
    const glm::vec3 d = p - _lastPos;
    const glm::vec3 v = d * _rotationSpeed + _speedVector * (1.0f - _rotationSpeed);
    _speedVector = glm::vec3(v.x, 0.0f, v.z + _forwardFactor);
    _lastPos = p;
    // A backward move that cancels the forward bias exactly leaves no direction to face:
    // the facing stays as it was.
    if (glm::dot(_speedVector, _speedVector) > 0.0f) {
        GetTransform().SetLocalRotation(Engine::LookRotation(_speedVector, {0, 1, 0}));
    }
}

void CharacterRotor::StopRotation() {
    // Destruction waits for the end of the frame; the facing must not change before it.
    SetEnabled(false);
    Engine::Runtime::Current().Destroy(*this);
}

void CharacterRotor::OnDestroy() {
    LevelInfo::LevelFailedEvent.Unsubscribe<&CharacterRotor::StopRotation>(this);
    LevelInfo::FinishReachedEvent.Unsubscribe<&CharacterRotor::StopRotation>(this);
}

} // namespace Running
