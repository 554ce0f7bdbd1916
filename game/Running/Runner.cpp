#include "game/Running/Runner.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace Running {

ENGINE_REGISTER_COMPONENT(Runner, "Running.Runner")

void Runner::Reflect(Engine::Fields<Runner>& f) {
    f.Field("_shiftChannel", &Runner::_shiftChannel).Field("_stopAngle", &Runner::_stopAngle);
}

void Runner::PartCollisionEnter(Engine::SceneObject& source,
                                const Engine::ContactReport& collision) {
    if (CheckStop(collision)) {
        // A head-on contact says nothing about a side: it narrows nothing.
        StoppedEvent.Raise();
        return;
    }
    if (ShiftChannel* channel = _shiftChannel.Get()) {
        // One block per contact, so that the end of the contact leaves none behind.
        channel->AddBlock(source, collision);
    } else {
        Engine::Log::Warning("Runner has no shift channel for a side contact", this);
    }
}

void Runner::PartCollisionExit(Engine::SceneObject& source,
                               const Engine::ContactReport& collision) {
    if (ShiftChannel* channel = _shiftChannel.Get()) {
        channel->RemoveBlock(source, collision);
    }
}

bool Runner::CheckStop(const Engine::ContactReport& collision) const {
    const glm::dvec3 back = -glm::dvec3(GetTransform().Forward());
    float a = 180.0f;
    for (const Engine::ContactPoint& p : collision.points) {
        const glm::dvec3 n(p.normal);
        const double denominator = glm::length(back) * glm::length(n);
        if (denominator < 1e-15) {
            continue; // a point without a normal gives no direction
        }
        const double c = std::clamp(glm::dot(back, n) / denominator, -1.0, 1.0);
        // Degrees as a 32-bit value: worked out in double so that a normal at exactly the
        // stop angle does not fall a rounding error inside it.
        const float angle = static_cast<float>(std::acos(c) * 180.0 / 3.14159265358979323846);
        a = std::min(a, angle);
    }
    return a < _stopAngle;
}

} // namespace Running
