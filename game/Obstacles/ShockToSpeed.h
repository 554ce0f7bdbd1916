#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Obstacles/CollisionMeter.h"
#include "game/Running/ISpeedModifier.h"
#include "game/Running/MoveForward.h"

namespace Obstacles {

// Slows the forward mover to `_speedDebuff` of its speed while the meter is shocked.
class ShockToSpeed : public Engine::Component, public Running::ISpeedModifier {
public:
    float GetSpeedCoeficient() const override { return _speedDebuff; }

    void OnFirstFrame() override;

    static void Reflect(Engine::Fields<ShockToSpeed>& f);

private:
    void OnShock();
    void OnRestore();

    Engine::Ref<Running::MoveForward> _mover;
    float _speedDebuff = 0.0f;
    Engine::Ref<CollisionMeter> _shockSource;
};

} // namespace Obstacles
