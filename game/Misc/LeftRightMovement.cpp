#include "game/Misc/LeftRightMovement.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <cmath>

namespace Misc {

ENGINE_REGISTER_COMPONENT(LeftRightMovement, "Misc.LeftRightMovement",
                          "Swings its object back and forth along a direction.")

void LeftRightMovement::Reflect(Engine::Fields<LeftRightMovement>& f) {
    f.Field("_direction", &LeftRightMovement::_direction);
    f.Field("_period", &LeftRightMovement::_period);
}

void LeftRightMovement::OnFirstFrame() {
    _myTrans = &GetTransform();
    _startPos = GetTransform().Position();
}

void LeftRightMovement::OnPhysicsStep() {
    Engine::Transform* t = _myTrans.Get();
    if (t == nullptr) {
        return;
    }
    _time += Engine::Time::FixedStep();
    if (_period == 0.0f) {
        // A zero period has no motion (the phase would divide by zero): the object holds its
        // start, and the designer hears about it once.
        if (!_periodReported) {
            _periodReported = true;
            Engine::Log::Error("LeftRightMovement: _period is 0; the object stays at its start "
                               "position",
                               this);
        }
        t->SetPosition(_startPos);
        return;
    }
    constexpr float kPi = 3.1415927f;
    t->SetPosition(_startPos + _direction * std::sin(_time / _period * kPi));
}

} // namespace Misc
