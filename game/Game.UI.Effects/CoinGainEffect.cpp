/*
 * Turns each coin event into one flight: a coin leaves the pool, carries ReturnToPull as its
 * completion callback, and goes back to the pool when that callback runs.
 */
#include "game/Game.UI.Effects/CoinGainEffect.h"

#include "game/Shared/LevelInfo.h"

namespace Game::UI::Effects {

ENGINE_REGISTER_COMPONENT(CoinGainEffect, "Game.UI.Effects.CoinGainEffect",
                          "Sends a flying coin across the interface for every coin taken.")

using Shared::LevelInfo;

void CoinGainEffect::Reflect(Engine::Fields<CoinGainEffect>& f) {
    f.Field("_effectPull", &CoinGainEffect::_effectPull)
        .Field("_pullSize", &CoinGainEffect::_pullSize)
        .Range(0, 1000);
}

void CoinGainEffect::OnFirstFrame() {
    _effectPull.Initialize(_pullSize, &GetTransform());
    // Subscribed after the pool is initialised, so a coin event cannot reach OnCoinGained before
    // the pool is set up.
    LevelInfo::CoinGainEvent.Subscribe<&CoinGainEffect::OnCoinGained>(this);
}

void CoinGainEffect::OnDestroy() {
    LevelInfo::CoinGainEvent.Unsubscribe<&CoinGainEffect::OnCoinGained>(this);
}

void CoinGainEffect::OnCoinGained(glm::vec3 position) {
    AnimatedCoin* c = _effectPull.GetOne();
    if (c == nullptr) {
        return; // no template: the pool has said so
    }
    Engine::SingleCallback<AnimatedCoin*> done;
    // The callback receives the coin that finished, so one handler serves flights that overlap.
    done.Set<&CoinGainEffect::ReturnToPull>(this);
    c->ShowAnimationFrom(position, done);
}

void CoinGainEffect::ReturnToPull(AnimatedCoin* animatedRuby) {
    _effectPull.Return(animatedRuby);
}

} // namespace Game::UI::Effects
