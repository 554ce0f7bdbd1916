#include "game/Director/Zoom.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace Director {

ENGINE_REGISTER_COMPONENT(
    Zoom, "Director.Zoom",
    "Pulls its object back along its depth axis as a count rises past a threshold.")

void Zoom::Reflect(Engine::Fields<Zoom>& f) {
    f.Field("_startFrom", &Zoom::_startFrom)
        .Field("_zoomStep", &Zoom::_zoomStep)
        .Range(-1000, 1000)
        .Field("_speed", &Zoom::_speed);
    f.Operation("OnCountChanged", &Zoom::OnCountChanged);
}

void Zoom::OnCountChanged(std::int32_t count) {
    if (count > _startFrom) {
        // Widened first: the difference of two 32-bit counts may not fit in one.
        const auto over = static_cast<float>(static_cast<std::int64_t>(count) - _startFrom);
        _targetZoom = glm::vec3(0, 0, -1) * over * _zoomStep;
    } else {
        _targetZoom = glm::vec3(0.0f);
    }
}

void Zoom::OnFrame() {
    Engine::Transform& t = GetTransform();
    const glm::vec3 p = t.LocalPosition();
    const float k = std::clamp(Engine::Time::FrameTime() * _speed, 0.0f, 1.0f);
    t.SetLocalPosition(p + (_targetZoom - p) * k);
}

} // namespace Director
