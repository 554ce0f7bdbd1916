/*
 * Moves the camera once per physics step through whichever handler `OnUpdate` holds; the level
 * events swap that handler or disable the component. OnFirstFrame has to run first: it stores the
 * camera's placement in `_shift` and `_lookShift`, both in the character's frame, and later steps
 * turn them back into world space through the target's current transform. Position follows
 * `_targetTransform` and rotation follows `_lookTarget`, which refer to the same transform until
 * StopFollow moves the first to a fixed joint.
 */
#include "game/Director/CameraFollower.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "game/Shared/LevelInfo.h"
#include "game/Shared/Player.h"

#include <algorithm>

namespace Director {

ENGINE_REGISTER_COMPONENT(
    CameraFollower, "Director.CameraFollower",
    "Keeps the camera with the character at the offset it was placed at, until it is stopped.")

using Shared::LevelInfo;

namespace {

float Clamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

// Normalised linear blend along the shorter way round.
glm::quat BlendRotation(glm::quat from, glm::quat to, float t) {
    t = Clamp01(t);
    if (glm::dot(from, to) < 0.0f) {
        // A quaternion and its negative are the same rotation, so a negative dot product means the
        // blend would take the long way round; flipping one end avoids that.
        to = -to;
    }
    // The plain blend comes out shorter than a unit quaternion: halfway between rotations 90
    // degrees apart its length is about 0.92, so it is normalised to remain a pure rotation.
    return glm::normalize(glm::quat(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t,
                                    from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t));
}

} // namespace

void CameraFollower::Reflect(Engine::Fields<CameraFollower>& f) {
    f.Field("_positionSmooth", &CameraFollower::_positionSmooth)
        .Field("_shiftingSmooth", &CameraFollower::_shiftingSmooth)
        .Field("_rotationSpeed", &CameraFollower::_rotationSpeed);
    // Nothing in the game stops the follow; a level's trigger or control may.
    f.Operation("StopFollow", &CameraFollower::StopFollow);
}

void CameraFollower::OnFirstFrame() {
    Shared::Player* player = LevelInfo::Player.Get();
    if (player == nullptr) {
        Engine::Log::Error("CameraFollower has no player to follow", this);
        // Leaving here keeps `OnUpdate` unset and `_subscribed` false, so the component idles and
        // OnDestroy has nothing to undo.
        return;
    }
    Engine::Transform& target = player->GetTransform();
    _targetTransform = &target;
    _lookTarget = &target;
    _myTransform = &GetTransform();
    const Engine::Transform& own = GetTransform();
    const glm::vec3 offset = own.Position() - target.Position();
    // The inverse takes out the character's turn and scale, and RelativeShift puts them back: at a
    // uniform scale of 2, an offset of 8 is stored as 4 and comes back as 8.
    _shift = glm::vec3(glm::inverse(glm::mat3(target.LocalToWorld())) * offset);
    // Where the viewing axis reaches the character's depth.
    const glm::vec3 forward = own.Forward();
    // With the camera at (0, 5, -8) facing +z and the character at (0, 1, 0), the dot product is 8
    // and the point is (0, 5, 0), 4 above the character.
    const glm::vec3 onPlane =
        own.Position() + forward * glm::dot(target.Position() - own.Position(), forward);
    _lookShift = target.InverseTransformPoint(onPlane);
    LevelInfo::LevelStartEvent.Subscribe<&CameraFollower::OnLevelStart>(this);
    LevelInfo::RestartEvent.Subscribe<&CameraFollower::OnRestart>(this);
    LevelInfo::FinishReachedEvent.Subscribe<&CameraFollower::OnFinishReached>(this);
    _subscribed = true;
    OnUpdate.Set<&CameraFollower::FastPosition>(this);
}

void CameraFollower::OnDestroy() {
    if (_subscribed) {
        LevelInfo::LevelStartEvent.Unsubscribe<&CameraFollower::OnLevelStart>(this);
        LevelInfo::RestartEvent.Unsubscribe<&CameraFollower::OnRestart>(this);
        LevelInfo::FinishReachedEvent.Unsubscribe<&CameraFollower::OnFinishReached>(this);
    }
}

void CameraFollower::OnPhysicsStep() {
    // Run from the physics step because the smoothing scales by the fixed step, not by the frame
    // time.
    OnUpdate.Invoke();
}

void CameraFollower::OnLevelStart() {
    OnUpdate.Set<&CameraFollower::CameraUpdate>(this);
}

void CameraFollower::OnRestart() {
    OnUpdate.Set<&CameraFollower::FastPosition>(this);
}

void CameraFollower::OnFinishReached() {
    SetEnabled(false);
}

glm::vec3 CameraFollower::RelativeShift(const Engine::Transform& target) const {
    return glm::vec3(glm::mat3(target.LocalToWorld()) * _shift);
}

void CameraFollower::FastPosition() {
    const Engine::Transform* target = _targetTransform.Get();
    Engine::Transform* own = _myTransform.Get();
    if (target == nullptr || own == nullptr) {
        return;
    }
    own->SetPosition(target->Position() + RelativeShift(*target));
}

void CameraFollower::CameraUpdate() {
    SmoothedPosition();
    SmoothedRotation();
}

void CameraFollower::SmoothedPosition() {
    const Engine::Transform* target = _targetTransform.Get();
    Engine::Transform* own = _myTransform.Get();
    if (target == nullptr || own == nullptr) {
        return;
    }
    const float dt = Engine::Time::FixedStep();
    const glm::vec3 w = target->Position() + RelativeShift(*target);
    const glm::vec3 c = own->Position();
    // The horizontal axes are eased twice (a, then b), the height once (b).
    const float a = Clamp01((1.0f - _positionSmooth) * dt);
    const float z1 = c.z + (w.z - c.z) * a;
    const float x1 = c.x + (w.x - c.x) * a;
    const float b = Clamp01((1.0f - _shiftingSmooth) * dt);
    const glm::vec3 p(x1, c.y, z1);
    // With a and b both 0.5, one step closes 0.75 of a horizontal gap (half, then half of the
    // rest) and 0.5 of a height gap. A smoothing value of 1 makes its factor 0, so that stage
    // moves nothing.
    own->SetPosition(p + (w - p) * b);
}

void CameraFollower::SmoothedRotation() {
    const Engine::Transform* look = _lookTarget.Get();
    Engine::Transform* own = _myTransform.Get();
    if (look == nullptr || own == nullptr) {
        return;
    }
    const glm::vec3 l = look->TransformPoint(_lookShift);
    // SmoothedPosition has already run in this step, so the direction is taken from the camera's
    // new position.
    const glm::quat wanted = Engine::LookRotation(l - own->Position(), glm::vec3(0, 1, 0));
    const float t = _rotationSpeed * Engine::Time::FixedStep();
    own->SetRotation(BlendRotation(own->Rotation(), wanted, t));
}

void CameraFollower::StopFollow() {
    StartRoutine(StopWithDelay(0.0f));
}

Engine::Routine CameraFollower::StopWithDelay(float delay) {
    co_await Engine::WaitSeconds{delay};
    const Engine::Transform* target = _targetTransform.Get();
    if (target == nullptr) {
        co_return;
    }
    Engine::SceneObject& joint = Engine::Runtime::Current().CreateObject("CameraJoint");
    joint.GetTransform().SetPosition(target->Position());
    // The joint has no turn and no scale, so the offset is read in world axes from now on:
    // keep the one the camera has now. The offset measured in the character's frame, read
    // so, would swing the camera away (the body's depth of 0.3 made 8 units behind 26.7).
    _shift = RelativeShift(*target);
    // Swapped only after `_shift` is converted, since the conversion needs the old target's
    // matrix. `_lookTarget` stays on the character, which keeps the camera turning towards it.
    _targetTransform = &joint.GetTransform();
}

} // namespace Director
