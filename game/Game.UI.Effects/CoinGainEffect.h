#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Game.UI.Effects/AnimatedCoin.h"
#include "game/Orvel.Pool/ObjectPool.h"

#include <cstdint>
#include <glm/glm.hpp>

struct CoinGainEffectTestAccess;

namespace Game::UI::Effects {

// Sends a flying coin across the interface for every coin the hub reports, taking the
// flying coins from its pool and handing each back when its flight is over.
class CoinGainEffect : public Engine::Component {
public:
    // The pool of flying coins.
    class RubyPull : public Orvel::Pool::ObjectPool<AnimatedCoin> {
    public:
        static void Reflect(Engine::Fields<RubyPull>& f) { ReflectPool(f); }
    };

    void OnFirstFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<CoinGainEffect>& f);

private:
    friend struct ::CoinGainEffectTestAccess;

    void OnCoinGained(glm::vec3 position);
    void ReturnToPull(AnimatedCoin* animatedRuby);

    RubyPull _effectPull;
    std::int32_t _pullSize = 10;
};

} // namespace Game::UI::Effects
