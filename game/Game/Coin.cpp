/*
 * Lets the player collect a coin by touch: the trigger reports a position to the level hub, plays
 * a haptic pulse and deactivates the coin. The coin is hidden, not destroyed, and stays subscribed
 * to the restart event until OnDestroy, so Restore can bring it back.
 */
#include "game/Game/Coin.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/plugins/Haptics.h"
#include "game/Shared/LevelInfo.h"

namespace Game {

ENGINE_REGISTER_COMPONENT(Coin, "Game.Coin", "A coin along the level, taken by the player's touch.")

using Shared::LevelInfo;

void Coin::Reflect(Engine::Fields<Coin>& f) {
    f.Field("_effectPosition", &Coin::_effectPosition);
}

void Coin::OnFirstFrame() {
    LevelInfo::RestartEvent.Subscribe<&Coin::Restore>(this);
}

void Coin::OnDestroy() {
    LevelInfo::RestartEvent.Unsubscribe<&Coin::Restore>(this);
}

void Coin::OnTriggerEnter(Engine::Collider& other) {
    // Colliders with another tag pass through without taking the coin.
    if (other.GetSceneObject().Tag() != "Player") {
        return;
    }
    const Engine::Transform* effect = _effectPosition.Get();
    if (effect == nullptr) {
        // The coin still counts; its flight starts at the coin itself.
        if (!warnedNoEffectPosition_) {
            // Keeps the warning to one per coin, even if it is restored and taken again.
            warnedNoEffectPosition_ = true;
            Engine::Log::Warning("Coin has no effect position; the coin's own is used", this);
        }
        effect = &GetTransform();
    }
    LevelInfo::CointGain(effect->Position());
    Engine::Haptics::LightImpact();
    GetSceneObject().SetActive(false);
}

void Coin::Restore() {
    GetSceneObject().SetActive(true);
}

} // namespace Game
