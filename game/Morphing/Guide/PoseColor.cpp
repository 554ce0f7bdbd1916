/*
 * Turns the distance between the player's pose and a target pose into a colour. A new shape value
 * or a new target leads to the same calculation in OnScale, with both poses limited to the unit
 * disc first. The material is fetched once, on the first frame, and written on each update.
 */
#include "game/Morphing/Guide/PoseColor.h"

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "game/Morphing/Scale.h"

namespace Morphing::Guide {

ENGINE_REGISTER_COMPONENT(
    PoseColor, "Morphing.Guide.PoseColor",
    "Colours the pose guide by how far the player's shape is from the one asked for.")

void PoseColor::Reflect(Engine::Fields<PoseColor>& f) {
    f.Field("_winLoseColor", &PoseColor::_winLoseColor)
        .Field("_maxError", &PoseColor::_maxError)
        .Field("_playerScale", &PoseColor::_playerScale)
        .Field("_renderer", &PoseColor::_renderer);
}

void PoseColor::OnFirstFrame() {
    if (Engine::Renderer* renderer = _renderer.Get()) {
        _sharedMaterial = renderer->SharedMaterial();
    }
    if (_sharedMaterial.IsNone()) {
        Engine::Log::Warning("PoseColor has no material to colour", &GetSceneObject());
    }
    if (Scale* scale = _playerScale.Get()) {
        scale->ValueChangedEvent.Subscribe<&PoseColor::OnScale>(this);
    } else {
        Engine::Log::Warning("PoseColor has no Scale to follow", &GetSceneObject());
    }
}

void PoseColor::OnDestroy() {
    if (Scale* scale = _playerScale.Get()) {
        scale->ValueChangedEvent.Unsubscribe<&PoseColor::OnScale>(this);
    }
}

// Only longer vectors are normalised, so a zero pose never is: (3, 4) becomes (0.6, 0.8), while
// (0, 0) stays as it is.
glm::vec2 PoseColor::InsideUnitSphere(glm::vec2 input) {
    return glm::dot(input, input) > 1.0f ? glm::normalize(input) : input;
}

void PoseColor::OnScale(glm::vec2 scalePose) {
    _currentPose = InsideUnitSphere(scalePose);
    const glm::vec2 d = _currentPose - _targetPose;
    const float error = glm::dot(d, d);
    // A tolerance of 0 (below the designer's range) would divide by zero: any miss is
    // then a full miss.
    const float t = _maxError > 0.0f ? error / _maxError : (error > 0.0f ? 1.0f : 0.0f);
    if (Engine::Material* material = _sharedMaterial.Get()) {
        material->SetMainColor(_winLoseColor.Evaluate(t));
    }
}

void PoseColor::SetTarget(glm::vec2 newTarget) {
    _targetPose = InsideUnitSphere(newTarget);
    // Runs the last known pose through again, so the colour does not wait for the next shape
    // change.
    OnScale(_currentPose);
}

} // namespace Morphing::Guide
