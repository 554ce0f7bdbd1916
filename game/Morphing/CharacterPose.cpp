/*
 * Passes game events on to animator parameters. The first frame subscribes to the shape value and
 * to level start and finish; level start then attaches the two press handlers, and finish detaches
 * them again. Each handler looks the animator up anew and does nothing when there is none, so the
 * subscriptions do not depend on it. The parameter names are reflected fields and have to match
 * those the animator uses.
 */
#include "game/Morphing/CharacterPose.h"

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "game/Morphing/Scale.h"
#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"

namespace Morphing {

ENGINE_REGISTER_COMPONENT(
    CharacterPose, "Morphing.CharacterPose",
    "Feeds the shape value and the press state into the character's animator.")

using Shared::GameInput;
using Shared::LevelInfo;

void CharacterPose::Reflect(Engine::Fields<CharacterPose>& f) {
    f.Field("_scale", &CharacterPose::_scale)
        .Field("_animator", &CharacterPose::_animator)
        .Field("_verticalKey", &CharacterPose::_verticalKey)
        .Field("_horizontalKey", &CharacterPose::_horizontalKey)
        .Field("_pressedKey", &CharacterPose::_pressedKey)
        .Field("_startedKey", &CharacterPose::_startedKey);
}

// A missing animator or Scale only logs a warning; the level events are subscribed either way.
void CharacterPose::OnFirstFrame() {
    if (_animator.IsNone()) {
        Engine::Log::Warning("CharacterPose has no animator to drive", &GetSceneObject());
    }
    if (Scale* scale = _scale.Get()) {
        scale->ValueChangedEvent.Subscribe<&CharacterPose::OnScale>(this);
    } else {
        Engine::Log::Warning("CharacterPose has no Scale to follow", &GetSceneObject());
    }
    LevelInfo::LevelStartEvent.Subscribe<&CharacterPose::OnLevelStart>(this);
    LevelInfo::FinishReachedEvent.Subscribe<&CharacterPose::OnFinishReached>(this);
}

// Undoes the subscriptions of both stages. The press handlers are included because the object can
// be destroyed in the middle of a level, before finish has detached them.
void CharacterPose::OnDestroy() {
    if (Scale* scale = _scale.Get()) {
        scale->ValueChangedEvent.Unsubscribe<&CharacterPose::OnScale>(this);
    }
    LevelInfo::LevelStartEvent.Unsubscribe<&CharacterPose::OnLevelStart>(this);
    LevelInfo::FinishReachedEvent.Unsubscribe<&CharacterPose::OnFinishReached>(this);
    GameInput::CursorPressedEvent.Unsubscribe<&CharacterPose::OnCursorPressed>(this);
    GameInput::CursorReleasedEvent.Unsubscribe<&CharacterPose::OnCursorReleased>(this);
}

void CharacterPose::OnLevelStart() {
    // Subscribed from inside the delivery of the press that starts the level, so that
    // press itself is not seen here: "Pressed" answers from the second press on.
    GameInput::CursorPressedEvent.Subscribe<&CharacterPose::OnCursorPressed>(this);
    GameInput::CursorReleasedEvent.Subscribe<&CharacterPose::OnCursorReleased>(this);
    if (Engine::Animator* animator = _animator.Get()) {
        animator->SetBool(_startedKey, true);
    }
}

// Reverses OnLevelStart. The shape subscription is left alone, so the pose goes on following the
// shape value after the finish.
void CharacterPose::OnFinishReached() {
    GameInput::CursorPressedEvent.Unsubscribe<&CharacterPose::OnCursorPressed>(this);
    GameInput::CursorReleasedEvent.Unsubscribe<&CharacterPose::OnCursorReleased>(this);
    if (Engine::Animator* animator = _animator.Get()) {
        animator->SetBool(_startedKey, false);
    }
}

void CharacterPose::OnCursorPressed(glm::vec2) {
    if (Engine::Animator* animator = _animator.Get()) {
        animator->SetBool(_pressedKey, true);
    }
}

void CharacterPose::OnCursorReleased() {
    if (Engine::Animator* animator = _animator.Get()) {
        animator->SetBool(_pressedKey, false);
    }
}

// The y part drives the vertical parameter and the x part the horizontal one: a value of (0.2,
// -0.5) sets vertical to -0.5 and horizontal to 0.2.
void CharacterPose::OnScale(glm::vec2 scalePose) {
    if (Engine::Animator* animator = _animator.Get()) {
        animator->SetFloat(_verticalKey, scalePose.y);
        animator->SetFloat(_horizontalKey, scalePose.x);
    }
}

} // namespace Morphing
