/*
 * Shifts an object along its forward axis to make up for the difference between the main camera's
 * aspect and a reference one. All of the work is one pass through Adjust on the first frame: it
 * reads the aspect, turns the relative difference into an angle by arcsine, and scales a move by
 * it. Each early exit logs an error and leaves the object's position untouched.
 */
#include "game/Orvel.Director/AspectAdjustment.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"

#include <cmath>
#include <fmt/format.h>

namespace Orvel::Director {

ENGINE_REGISTER_COMPONENT(
    AspectAdjustment, "Orvel.Director.AspectAdjustment",
    "Corrects the camera's framing for the screen's shape, once, on its first frame.")

void AspectAdjustment::Reflect(Engine::Fields<AspectAdjustment>& f) {
    f.Field("_targetTransform", &AspectAdjustment::_targetTransform)
        .Field("_defaultAspect", &AspectAdjustment::_defaultAspect)
        .Field("_positiveEffect", &AspectAdjustment::_positiveEffect)
        .Field("_negativeEffect", &AspectAdjustment::_negativeEffect);
}

void AspectAdjustment::OnFirstFrame() {
    Adjust();
}

void AspectAdjustment::Adjust() {
    const Engine::Transform* target = _targetTransform.Get();
    if (target == nullptr) {
        Engine::Log::Error("AspectAdjustment has no target to measure the distance from", this);
        return;
    }
    const Engine::Camera* camera = Engine::Camera::Main();
    if (camera == nullptr) {
        Engine::Log::Error("AspectAdjustment finds no main camera to read the aspect from", this);
        return;
    }
    Engine::Transform& own = GetTransform();
    const float m = glm::length(target->InverseTransformPoint(own.Position() - target->Position()));
    const float aspect = camera->Aspect();
    // Zero means the same shape as the reference. With a 9 x 16 reference, an aspect of 0.75 gives
    // 0.75 * 16 / 9 - 1 = 0.333. A 0 x 0 reference gives NaN, which fails both comparisons below
    // and is caught because the test is negated.
    const float s = aspect * _defaultAspect.y / _defaultAspect.x - 1.0f;
    // Past twice the reference width (or with no reference width) the arcsine has no value;
    // moving by it would put the camera nowhere.
    if (!(s >= -1.0f && s <= 1.0f)) {
        Engine::Log::Error(fmt::format("AspectAdjustment cannot frame {}: the screen's aspect {} "
                                       "against the reference {} x {} is out of reach "
                                       "(arcsine of {}); the object stays where it is",
                                       GetSceneObject().Name(), aspect, _defaultAspect.x,
                                       _defaultAspect.y, s),
                           this);
        return;
    }
    const float k = std::asin(s);
    // Zero takes the negative factor, which changes nothing because the move is then zero. For s =
    // 0.333, k is about 0.34, so m = 10 and _positiveEffect = 2 move the object about 6.8 forward.
    const float e = k > 0.0f ? _positiveEffect : _negativeEffect;
    own.SetPosition(own.Position() + own.Forward() * m * (k * e));
}

} // namespace Orvel::Director
