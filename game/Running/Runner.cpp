#include "game/Running/Runner.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace Running {

ENGINE_REGISTER_COMPONENT(Runner, "Running.Runner",
                          "Takes the body parts' contacts: a head-on one stops the runner, a side "
                          "one narrows the corridor.")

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
        if (ShiftChannel::BlockPtr block = channel->AddBlock(source, collision)) {
            _contactBlocks.push_back({collision.id, source, collision.other, std::move(block)});
        }
    } else {
        Engine::Log::Warning("Runner has no shift channel for a side contact", this);
    }
}

void Runner::PartCollisionExit(Engine::SceneObject& source,
                               const Engine::ContactReport& collision) {
    // Only the block this very contact added goes: the end of a head-on contact must not
    // open the corridor that a side contact with the same obstacle still narrows.
    const Engine::Ref<Engine::SceneObject> part(source);
    const Engine::Ref<Engine::SceneObject> blocker(collision.other);
    const auto found =
        std::find_if(_contactBlocks.begin(), _contactBlocks.end(), [&](const ContactBlock& c) {
            return c.contact == collision.id && c.source == part && c.blocker == blocker;
        });
    if (found == _contactBlocks.end()) {
        return; // it added nothing
    }
    const ShiftChannel::BlockPtr block = std::move(found->block);
    _contactBlocks.erase(found);
    if (ShiftChannel* channel = _shiftChannel.Get()) {
        channel->RemoveAddedBlock(block);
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
