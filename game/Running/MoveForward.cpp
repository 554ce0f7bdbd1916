/*
 * Advances a path follower by a distance worked out on each physics step. LevelInfo's start event
 * subscribes Move to _onUpdate, and its fail and finish events take it off again, with _isMoving
 * keeping the two in balance. While subscribed, Move multiplies the follower's speed by the
 * coefficients of the living modifiers and by the fixed step.
 */
#include "game/Running/MoveForward.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/Shared/LevelInfo.h"

#include <algorithm>

namespace Running {

ENGINE_REGISTER_COMPONENT(
    MoveForward, "Running.MoveForward",
    "Carries the character forward along the level's path while the level runs.")

using Shared::LevelInfo;

void MoveForward::Reflect(Engine::Fields<MoveForward>& f) {
    f.Field("_follower", &MoveForward::_follower);
}

MoveForward::MoveForward() {
    _onUpdate.Subscribe<&Engine::DoNothing<>>();
}

// This is the follower's own speed, without the modifiers, and 0 when there is no follower.
float MoveForward::Speed() const {
    const Engine::PathFollower* follower = _follower.Get();
    return follower != nullptr ? follower->FollowSpeed() : 0.0f;
}

void MoveForward::OnFirstFrame() {
    LevelInfo::LevelStartEvent.Subscribe<&MoveForward::StartMove>(this);
    LevelInfo::LevelFailedEvent.Subscribe<&MoveForward::StopMove>(this);
    LevelInfo::FinishReachedEvent.Subscribe<&MoveForward::StopMove>(this);
}

void MoveForward::OnDestroy() {
    LevelInfo::LevelStartEvent.Unsubscribe<&MoveForward::StartMove>(this);
    LevelInfo::LevelFailedEvent.Unsubscribe<&MoveForward::StopMove>(this);
    LevelInfo::FinishReachedEvent.Unsubscribe<&MoveForward::StopMove>(this);
}

void MoveForward::OnPhysicsStep() {
    _onUpdate.Raise();
}

void MoveForward::StartMove() {
    // A repeated start event must not subscribe Move twice, or the character would advance twice
    // per step.
    if (_isMoving) {
        return;
    }
    _isMoving = true;
    _onUpdate.Subscribe<&MoveForward::Move>(this);
}

void MoveForward::StopMove() {
    if (!_isMoving) {
        return;
    }
    _isMoving = false;
    _onUpdate.Unsubscribe<&MoveForward::Move>(this);
}

void MoveForward::ApplySpeedModifier(ISpeedModifier& modifier) {
    Registered r;
    r.modifier = &modifier;
    // An engine object is also recorded as the owner. For any other modifier only the raw pointer
    // is held, so it must be removed before it is destroyed.
    if (auto* object = dynamic_cast<Engine::Object*>(&modifier)) {
        r.owner = object;
        r.ownedByObject = true;
    }
    // Dead entries are cleared out only here; elsewhere they are passed over. Duplicates are not
    // checked: a modifier of 1.5 applied twice counts as 2.25.
    std::erase_if(_modifierList, [](const Registered& e) { return !e.Alive(); });
    _modifierList.push_back(r);
}

void MoveForward::RemoveSpeedModifier(ISpeedModifier& modifier) {
    // A dead entry can hold the address of a newer modifier, so the match must also be alive. One
    // call removes one entry, so a modifier applied twice needs two.
    const auto found =
        std::find_if(_modifierList.begin(), _modifierList.end(),
                     [&](const Registered& e) { return e.modifier == &modifier && e.Alive(); });
    if (found != _modifierList.end()) {
        _modifierList.erase(found);
    }
}

float MoveForward::GetTotalModifier() const {
    // Starting from 1 leaves the speed unchanged when no modifier is applied.
    float m = 1.0f;
    for (const Registered& e : _modifierList) {
        if (e.Alive()) {
            m *= e.modifier->GetSpeedCoeficient();
        }
    }
    return m;
}

void MoveForward::Move() {
    Engine::PathFollower* follower = _follower.Get();
    if (follower == nullptr) {
        // Move runs on every physics step, so the flag keeps the same error from filling the log.
        if (!_reportedNoFollower) {
            _reportedNoFollower = true;
            Engine::Log::Error("MoveForward has no path follower to advance", this);
        }
        return;
    }
    const float s = follower->FollowSpeed();
    const float m = GetTotalModifier();
    // A speed of 5 with a modifier of 1.5 and a step of 0.02 advances 0.15.
    const float d = (s * m) * Engine::Time::FixedStep();
    follower->AdvanceBy(d);
}

} // namespace Running
