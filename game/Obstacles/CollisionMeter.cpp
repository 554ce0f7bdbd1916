/*
 * Two separate flows run here. A contact reported by a linked part is filtered by layer, its point
 * is stored, the level failure is raised and the ragdoll is pushed. The shock is a flag with a
 * deadline in game time: UpdateShock starts or extends it, and CheckShock, on the per-frame list
 * only while the flag is set, ends it. Contacts do not touch the shock's state.
 */
#include "game/Obstacles/CollisionMeter.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/Shared/LevelInfo.h"

namespace Obstacles {

ENGINE_REGISTER_COMPONENT(CollisionMeter, "Obstacles.CollisionMeter",
                          "Decides what a hit does (a contact with a layer of its mask fails the "
                          "level) and carries the shock state.")

void CollisionMeter::Reflect(Engine::Fields<CollisionMeter>& f) {
    f.Field("_linkedParts", &CollisionMeter::_linkedParts)
        .Field("_cooldown", &CollisionMeter::_cooldown)
        .Field("_collisionMask", &CollisionMeter::_collisionMask)
        .Field("_ragdoll", &CollisionMeter::_ragdoll)
        .Field("_forwardForce", &CollisionMeter::_forwardForce)
        .Field("_collisionForce", &CollisionMeter::_collisionForce);
    // Nothing in the game enters the shock; a level's own trigger may.
    f.Operation("UpdateShock", &CollisionMeter::UpdateShock)
        .Operation("UpdateTimer", &CollisionMeter::UpdateTimer);
}

CollisionMeter::CollisionMeter() {
    // This listener does nothing and is not removed, so the list has an entry outside a shock too.
    OnUpdate.Subscribe<&Engine::DoNothing<>>();
}

void CollisionMeter::OnFirstFrame() {
    for (const auto& ref : _linkedParts) {
        if (CollisionPart* part = ref.Get()) {
            part->EnterCollisionEvent.Subscribe<&CollisionMeter::OnPartCollision>(this);
        }
    }
}

void CollisionMeter::OnFrame() {
    OnUpdate.Raise();
}

bool CollisionMeter::CheckLayer(int layer) const {
    return _collisionMask.Contains(layer);
}

void CollisionMeter::OnPartCollision(const Engine::ContactReport& collision) {
    if (!CheckLayer(collision.otherLayer)) {
        return;
    }
    // Known before the failure is raised, so its listeners can show where it happened.
    if (!collision.points.empty()) {
        _lastImpact = collision.points.front().point;
    }
    // The failure comes before the ragdoll lookup, so the level fails even when no ragdoll is set.
    Shared::LevelInfo::LevelFailed();
    Orvel::Director::Ragdoll* ragdoll = _ragdoll.Get();
    if (ragdoll == nullptr) {
        if (!_reportedNoRagdoll) {
            _reportedNoRagdoll = true;
            Engine::Log::Error("CollisionMeter has no ragdoll to throw", this);
        }
        return;
    }
    ragdoll->SetActive(true);
    const Engine::Transform& t = GetTransform();
    // The force's centre lies three units behind the character, so pushing away from it means
    // pushing forward: at (0, 0, 10) facing +z it is (0, 0, 7).
    const glm::vec3 behind = t.Position() - t.Forward() * 3.0f;
    ragdoll->AddForce(_forwardForce, behind, 5.0f);
    // A report without points has no point of impact to push away from.
    if (!collision.points.empty()) {
        ragdoll->AddForce(_collisionForce, collision.points.front().point, 2.0f);
    }
}

// Only the first call raises ShockEvent; calls during a shock move the deadline. With a cooldown
// of 0.5, calls at 10.0 and 10.3 end in one RestoreEvent, on the first check at or after 10.8.
void CollisionMeter::UpdateShock() {
    if (!_shocked) {
        SetShocked();
    } else {
        _restoreTime = Engine::Time::GameTime() + _cooldown;
    }
}

// Does not enter a shock: outside one, SetShocked overwrites this deadline.
void CollisionMeter::UpdateTimer() {
    _restoreTime = Engine::Time::GameTime() + _cooldown;
}

void CollisionMeter::SetShocked() {
    if (_shocked) {
        return;
    }
    _shocked = true;
    _restoreTime = Engine::Time::GameTime() + _cooldown;
    OnUpdate.Subscribe<&CollisionMeter::CheckShock>(this);
    ShockEvent.Raise();
}

void CollisionMeter::CheckShock() {
    if (Engine::Time::GameTime() < _restoreTime) {
        return;
    }
    _shocked = false;
    // Must come before RestoreEvent: if a listener starts a new shock, that shock subscribes
    // CheckShock afresh, and a later removal would leave it without an end.
    OnUpdate.Unsubscribe<&CollisionMeter::CheckShock>(this);
    RestoreEvent.Raise();
}

} // namespace Obstacles
