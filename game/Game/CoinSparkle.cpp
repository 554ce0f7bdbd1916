/*
 * Throws a particle burst at the position carried by each coin gain event. It subscribes only if
 * an emitter is assigned on the first frame; without one it logs an error and stays idle.
 */
#include "game/Game/CoinSparkle.h"

#include "engine/core/Log.h"
#include "game/Shared/LevelInfo.h"

namespace Game {

ENGINE_REGISTER_COMPONENT(CoinSparkle, "Game.CoinSparkle",
                          "Throws a particle burst where each coin is taken.")

using Shared::LevelInfo;

void CoinSparkle::Reflect(Engine::Fields<CoinSparkle>& f) {
    f.Field("_particles", &CoinSparkle::_particles);
}

void CoinSparkle::OnFirstFrame() {
    if (_particles.Get() == nullptr) {
        Engine::Log::Error("CoinSparkle has no particles to throw", this);
        return;
    }
    LevelInfo::CoinGainEvent.Subscribe<&CoinSparkle::OnCoinGain>(this);
    _subscribed = true;
}

void CoinSparkle::OnDestroy() {
    // False when the first frame found no emitter or has not run, so there is nothing to remove.
    if (_subscribed) {
        LevelInfo::CoinGainEvent.Unsubscribe<&CoinSparkle::OnCoinGain>(this);
    }
}

void CoinSparkle::OnCoinGain(glm::vec3 position) {
    // Looked up again for each coin, so an emitter that has gone since the first frame just means
    // no burst.
    if (Engine::ParticleSystem* particles = _particles.Get()) {
        particles->BurstAt(position);
    }
}

} // namespace Game
