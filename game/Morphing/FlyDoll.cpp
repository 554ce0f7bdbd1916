/*
 * Raises and lowers an object with the press state. The press and release handlers only set a
 * target offset; OnFrame eases the current offset towards it and moves the object by the
 * difference. Presses count from level start on, while releases are followed from the first frame.
 */
#include "game/Morphing/FlyDoll.h"

#include "engine/core/Smoothing.h"
#include "engine/core/Time.h"
#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"

namespace Morphing {

ENGINE_REGISTER_COMPONENT(FlyDoll, "Morphing.FlyDoll",
                          "Lifts its object a little while the screen is pressed.")

using Shared::GameInput;
using Shared::LevelInfo;

void FlyDoll::Reflect(Engine::Fields<FlyDoll>& f) {
    f.Field("_maxHeight", &FlyDoll::_maxHeight).Field("_smooth", &FlyDoll::_smooth);
}

void FlyDoll::OnFirstFrame() {
    LevelInfo::LevelStartEvent.Subscribe<&FlyDoll::OnLevelStart>(this);
    GameInput::CursorReleasedEvent.Subscribe<&FlyDoll::OnReleased>(this);
}

void FlyDoll::OnDestroy() {
    LevelInfo::LevelStartEvent.Unsubscribe<&FlyDoll::OnLevelStart>(this);
    GameInput::CursorPressedEvent.Unsubscribe<&FlyDoll::OnPressed>(this);
    GameInput::CursorReleasedEvent.Unsubscribe<&FlyDoll::OnReleased>(this);
}

// Attached during the delivery of the press that starts the level, so that press does
// not lift; the lift is not switched off at finish or failure.
void FlyDoll::OnLevelStart() {
    GameInput::CursorPressedEvent.Subscribe<&FlyDoll::OnPressed>(this);
}

void FlyDoll::OnPressed(glm::vec2) {
    _target = glm::vec3(0.0f, _maxHeight, 0.0f);
}

void FlyDoll::OnReleased() {
    _target = glm::vec3(0.0f);
}

void FlyDoll::OnFrame() {
    const glm::vec3 next =
        Engine::SmoothTowards(_currentHeight, _target, _velocity, _smooth, Engine::kUnlimitedSpeed,
                              Engine::Time::FrameTime());
    GetTransform().TranslateLocalAxes(next - _currentHeight);
    _currentHeight = next;
}

} // namespace Morphing
