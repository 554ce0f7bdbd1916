#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Game {

// A sparkle where a coin is taken: every coin gain throws `_particles`' burst from the
// coin's place. One emitter serves every coin of the level, in one draw.
class CoinSparkle : public Engine::Component {
public:
    void OnFirstFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<CoinSparkle>& f);

private:
    void OnCoinGain(glm::vec3 position);

    Engine::Ref<Engine::ParticleSystem> _particles;
    bool _subscribed = false;
};

} // namespace Game
