#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Obstacles/CollisionMeter.h"

#include <glm/glm.hpp>

namespace Obstacles {

// Makes the run's first failure land: it shakes the main camera's `CameraShake` by
// `_shakeStrength` and throws `_burst`'s burst from the point of impact. A failure raised again
// while the figure tumbles (every qualifying contact fails the level) does nothing more; the next
// run is a new scene.
//
// The point of impact is where `_meter`'s last hit touched the character, or the
// component's own object for a failure without one (a dead zone).
class ImpactEffect : public Engine::Component {
public:
    bool Fired() const { return _fired; }
    glm::vec3 ImpactPoint() const;

    void OnFirstFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<ImpactEffect>& f);

private:
    void OnLevelFailed();

    Engine::Ref<CollisionMeter> _meter;
    Engine::Ref<Engine::ParticleSystem> _burst;
    float _shakeStrength = 1.0f;
    bool _fired = false;
    bool _subscribed = false;
};

} // namespace Obstacles
