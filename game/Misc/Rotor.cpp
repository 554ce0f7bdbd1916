#include "game/Misc/Rotor.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Misc {

ENGINE_REGISTER_COMPONENT(Rotor, "Misc.Rotor", "Spins its object at a constant rate.")

void Rotor::Reflect(Engine::Fields<Rotor>& f) {
    f.Field("_speed", &Rotor::_speed);
}

void Rotor::OnFrame() {
    if (_speed == glm::vec3(0.0f)) {
        return; // the common decorative default: nothing to turn, and no drift from rounding
    }
    // One frame's turn composed as scene files compose Euler angles (yaw, then pitch, then
    // roll) and applied in the object's own frame.
    Engine::Transform& t = GetTransform();
    const glm::quat turn = Engine::QuatFromEulerDegrees(_speed * Engine::Time::FrameTime());
    t.SetLocalRotation(glm::normalize(t.LocalRotation() * turn));
}

} // namespace Misc
