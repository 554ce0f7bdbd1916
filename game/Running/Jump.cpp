/*
 * Moves an object through a jump in fixed physics steps. StartJump sets the speed and subscribes
 * JumpUpdate to _onUpdate, which OnPhysicsStep raises; JumpUpdate then moves the object, applies
 * gravity and looks for ground until PlaceOnLand unsubscribes it. _isLanded guards the cycle, so a
 * second jump cannot start in the air. The animator flag and LevelInfo are told of both the start
 * and the end.
 */
#include "game/Running/Jump.h"

#include "engine/core/FloatText.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/DebugDraw.h"
#include "game/Shared/LevelInfo.h"

#include <string>

namespace Running {

ENGINE_REGISTER_COMPONENT(Jump, "Running.Jump",
                          "Makes its object leap and land on the first ground below.")

namespace {
// The shortest decimal that reads back as the same float, never in exponent form
// ("1", "2.5", "-0.0001").
std::string PlainDecimal(float value) {
    char buffer[Engine::kFloatTextSize];
    return std::string(Engine::ShortestFloatText(buffer, value, true));
}
} // namespace

void Jump::Reflect(Engine::Fields<Jump>& f) {
    f.Field("_jumpStartSpeed", &Jump::_jumpStartSpeed)
        .Field("_gravity", &Jump::_gravity)
        .Field("_characterTrans", &Jump::_characterTrans)
        .Field("_castRadius", &Jump::_castRadius)
        .Field("_castMask", &Jump::_castMask)
        .Field("_characterAnimator", &Jump::_characterAnimator)
        .Field("_jumpKey", &Jump::_jumpKey)
        .Operation("StartJump", &Jump::StartJumpByName);
}

Jump::Jump() {
    // This subscriber does nothing and stays for the component's life, so Raise has a target on
    // the ground too.
    _onUpdate.Subscribe<&Engine::DoNothing<>>();
}

void Jump::OnEnable() {
    Engine::DebugDraw::Requests.Subscribe<&Jump::DrawDebug>(this);
}

void Jump::OnDisable() {
    Engine::DebugDraw::Requests.Unsubscribe<&Jump::DrawDebug>(this);
}

// The stretch of one step's fall along the ground ray, and a dot at the ray's origin.
void Jump::DrawDebug() {
    const float dt = Engine::Time::FixedStep();
    const Engine::Color color{1, 1, 1, 1};
    // The speed is negative in a fall, so the minus sign makes the length positive along the
    // downward ray: -2 at a step of 0.02 draws 0.04 down. While rising, the line points up.
    Engine::DebugDraw::Line(_downRay.origin,
                            _downRay.origin + _downRay.direction * -(_verticalSpeed * dt), color);
    Engine::DebugDraw::WireSphere(_downRay.origin, 0.01f, color);
}

void Jump::OnPhysicsStep() {
    _onUpdate.Raise();
}

void Jump::StartJump(std::optional<float> startSpeed) {
    if (!_isLanded) {
        return;
    }
    _isLanded = false;
    _verticalSpeed = startSpeed.value_or(_jumpStartSpeed);
    Engine::Log::Info("Jump vert speed " + PlainDecimal(_verticalSpeed), this);
    _onUpdate.Subscribe<&Jump::JumpUpdate>(this);
    SetAnimatorFlag(true);
    Shared::LevelInfo::Jump();
}

void Jump::JumpUpdate() {
    const float dt = Engine::Time::FixedStep();
    // The move uses the speed from before this step's gravity. From a speed of 1 with gravity -5
    // and a step of 0.02, the first step rises 0.02 and leaves a speed of 0.9.
    GetTransform().TranslateLocalAxes({0.0f, _verticalSpeed * dt, 0.0f});
    _verticalSpeed = _verticalSpeed + dt * _gravity;
    const Engine::Transform* base = _characterTrans.Get();
    const glm::vec3 origin =
        (base ? base->Position() : GetTransform().Position()) + CheckOriginShift;
    _downRay = Ray{origin, {0.0f, -1.0f, 0.0f}};
    // Without this check the ground just left would end the jump on its first step.
    if (_verticalSpeed < 0) {
        Engine::RaycastHit hit;
        // Covers the height the origin was raised by plus one step of fall at the current speed:
        // at -1 and a step of 0.02, 0.5 + 0.02 = 0.52.
        const float maxDistance = CheckShift - _verticalSpeed * dt;
        if (Engine::PhysicsWorld::Get().SphereCast(_downRay.origin, _castRadius, _downRay.direction,
                                                   hit, maxDistance, _castMask)) {
            PlaceOnLand(hit.point);
        }
    }
}

void Jump::PlaceOnLand(glm::vec3 point) {
    _isLanded = true;
    // The animator and LevelInfo are told before the object is moved onto the point.
    JumpStop();
    GetTransform().SetPosition(point);
}

void Jump::JumpStop() {
    // On a landing found by JumpUpdate this runs while OnPhysicsStep is still raising _onUpdate,
    // so the list is changed during its own call.
    _onUpdate.Unsubscribe<&Jump::JumpUpdate>(this);
    SetAnimatorFlag(false);
    Shared::LevelInfo::JumpStop();
}

void Jump::SetAnimatorFlag(bool value) {
    if (Engine::Animator* animator = _characterAnimator.Get()) {
        animator->SetBool(_jumpKey, value);
    }
}

} // namespace Running
