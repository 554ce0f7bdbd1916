/*
 * Turns the meter's two shock events into a speed modifier on the mover. The component is itself
 * the modifier: it hands itself over on ShockEvent and takes itself back on RestoreEvent, and
 * GetSpeedCoeficient supplies the factor.
 */
#include "game/Obstacles/ShockToSpeed.h"

#include "engine/core/Log.h"

namespace Obstacles {

ENGINE_REGISTER_COMPONENT(ShockToSpeed, "Obstacles.ShockToSpeed",
                          "Slows the forward movement while the collision meter is shocked.")

void ShockToSpeed::Reflect(Engine::Fields<ShockToSpeed>& f) {
    f.Field("_mover", &ShockToSpeed::_mover)
        .Field("_speedDebuff", &ShockToSpeed::_speedDebuff)
        .Field("_shockSource", &ShockToSpeed::_shockSource);
}

void ShockToSpeed::OnFirstFrame() {
    CollisionMeter* source = _shockSource.Get();
    if (source == nullptr) {
        Engine::Log::Error("ShockToSpeed has no shock source to follow", this);
        // Without a source neither event is subscribed, so the speed is left alone.
        return;
    }
    source->ShockEvent.Subscribe<&ShockToSpeed::OnShock>(this);
    source->RestoreEvent.Subscribe<&ShockToSpeed::OnRestore>(this);
}

void ShockToSpeed::OnShock() {
    if (Running::MoveForward* mover = _mover.Get()) {
        mover->ApplySpeedModifier(*this);
    }
}

void ShockToSpeed::OnRestore() {
    // Looked up again at each event, so a missing mover is simply skipped.
    if (Running::MoveForward* mover = _mover.Get()) {
        mover->RemoveSpeedModifier(*this);
    }
}

} // namespace Obstacles
