#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Shared {

class Player;

// The level hub: the level's lifecycle events, the persisted level id and the references
// to the player and the finish. Almost everything is static and lives with the process;
// the instance in each level scene carries Restart and NextLevel for the scene's controls.
class LevelInfo : public Engine::Component {
public:
    using Event = Engine::Event<LevelInfo>;
    static inline Event LevelStartEvent;
    static inline Event RestartEvent;
    static inline Event LevelFailedEvent;
    static inline Event NextLevelEvent;
    static inline Event FinishReachedEvent;
    static inline Event LevelCompletedEvent;
    static inline Event JumpEvent;
    static inline Event JumpStopEvent;
    static inline Event PartyLockEvent;
    static inline Event PartyUnlockEvent;
    static inline Engine::Event<LevelInfo, glm::vec3> CoinGainEvent;

    static inline Engine::Ref<Shared::Player> Player;
    static inline Engine::Ref<Engine::Transform> FinishTransform;

    static int Count() { return _Count; }
    // The persisted level id; 1 when none is stored. Read from the store on every access.
    static int LevelId();

    static void LevelStart();
    static void FinishReached();
    static void LevelComplete();
    static void LevelFailed();
    static void DeadZoneReached(Engine::SceneObject& go);
    static void Jump();
    static void JumpStop();
    static void PartyLocked();
    static void PartyUnlocked();
    static void CointGain(glm::vec3 pos);

    void Restart();
    void NextLevel();

    void OnCreate() override;
    void OnFirstFrame() override;

    static void Reflect(Engine::Fields<LevelInfo>& f);
    static void ResetStatics();

private:
    static inline Engine::Ref<LevelInfo> _Instance;
    static inline int _Count = 1;
    static constexpr const char* _LevelIdKey = "LevelId";
};

} // namespace Shared
