/*
 * Listens for the level failure from the first frame on and answers the first one with a camera
 * shake and a particle burst. The burst's place is read from the collision meter at that moment,
 * which works because the meter stores its contact point before it raises the failure.
 */
#include "game/Obstacles/ImpactEffect.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "game/Shared/LevelInfo.h"

namespace Obstacles {

ENGINE_REGISTER_COMPONENT(ImpactEffect, "Obstacles.ImpactEffect",
                          "Shakes the camera and throws a burst from the point of impact on the "
                          "run's first failure.")

using Shared::LevelInfo;

void ImpactEffect::Reflect(Engine::Fields<ImpactEffect>& f) {
    f.Field("_meter", &ImpactEffect::_meter)
        .Field("_burst", &ImpactEffect::_burst)
        .Field("_shakeStrength", &ImpactEffect::_shakeStrength)
        .Range(0, 1);
}

void ImpactEffect::OnFirstFrame() {
    LevelInfo::LevelFailedEvent.Subscribe<&ImpactEffect::OnLevelFailed>(this);
    // Lets OnDestroy skip the unsubscribing for a component destroyed before its first frame.
    _subscribed = true;
}

void ImpactEffect::OnDestroy() {
    if (_subscribed) {
        LevelInfo::LevelFailedEvent.Unsubscribe<&ImpactEffect::OnLevelFailed>(this);
    }
}

glm::vec3 ImpactEffect::ImpactPoint() const {
    const CollisionMeter* meter = _meter.Get();
    if (meter != nullptr && meter->LastImpact()) {
        return *meter->LastImpact();
    }
    return GetTransform().Position();
}

void ImpactEffect::OnLevelFailed() {
    if (_fired) {
        return;
    }
    // Set before the effects run, so a failure raised meanwhile cannot start them again. Shake and
    // burst do not depend on each other: without a camera the burst still plays.
    _fired = true;
    if (Engine::Camera* camera = Engine::Camera::Main()) {
        if (Engine::CameraShake* shake = camera->GetComponent<Engine::CameraShake>()) {
            shake->ShakeBy(_shakeStrength);
        }
    }
    if (Engine::ParticleSystem* burst = _burst.Get()) {
        burst->BurstAt(ImpactPoint());
    }
}

} // namespace Obstacles
