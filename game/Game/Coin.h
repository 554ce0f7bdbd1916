#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

namespace Game {

// A coin along the level. The character's touch (a collider tagged "Player") reports the
// coin to the level hub, asks for a light haptic pulse and hides the coin; a restart shows
// it again.
class Coin : public Engine::Component {
public:
    void OnFirstFrame() override;
    void OnDestroy() override;
    void OnTriggerEnter(Engine::Collider& other) override;

    static void Reflect(Engine::Fields<Coin>& f);

private:
    void Restore();

    // Where the flying coin starts: its world position is reported to the hub.
    Engine::Ref<Engine::Transform> _effectPosition;

    bool warnedNoEffectPosition_ = false;
};

} // namespace Game
