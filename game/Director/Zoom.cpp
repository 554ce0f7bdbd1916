#include "game/Director/Zoom.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <limits>

namespace Director {

ENGINE_REGISTER_COMPONENT(
    Zoom, "Director.Zoom",
    "Pulls its object back along its depth axis as a count rises past a threshold.")

void Zoom::Reflect(Engine::Fields<Zoom>& f) {
    f.Field("_startFrom", &Zoom::_startFrom)
        .Field("_zoomStep", &Zoom::_zoomStep)
        .Field("_speed", &Zoom::_speed);
    f.Operation("OnCountChanged", &Zoom::OnCountChanged);
}

void Zoom::OnCountChanged(std::int32_t count) {
    if (count > _startFrom) {
        // Widened first: the difference of two 32-bit counts may not fit in one, and a step
        // of any size times it may not fit a float. The offset saturates at the largest
        // finite one rather than becoming infinite, which no transform can hold.
        const double over = static_cast<double>(static_cast<std::int64_t>(count) - _startFrom);
        const double limit = std::numeric_limits<float>::max();
        const double depth = std::clamp(over * static_cast<double>(_zoomStep), -limit, limit);
        _targetZoom = glm::vec3(0, 0, -static_cast<float>(depth));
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
