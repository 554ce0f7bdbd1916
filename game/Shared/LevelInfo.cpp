/*
 * Turns calls about the level's progress into events, most of them logged first, so listeners can
 * react without the caller knowing them. Reaching the finish leads straight on to completion,
 * while moving to the next level saves the new id before its event goes out. The events and
 * references are shared by the whole process, so a registered reset has to empty them between
 * uses.
 */
#include "game/Shared/LevelInfo.h"

#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/Shared/Player.h"

#include <string>

namespace Shared {

ENGINE_REGISTER_COMPONENT(LevelInfo, "Shared.LevelInfo",
                          "The level hub: the level's events and id; carries Restart and NextLevel "
                          "for the scene's controls.")
namespace {
// Only the initializer's side effect matters here: it registers the reset, and nothing reads the
// flag.
[[maybe_unused]] const bool kReset = Engine::RegisterStaticReset(&LevelInfo::ResetStatics);
}

void LevelInfo::Reflect(Engine::Fields<LevelInfo>& f) {
    f.Operation("Restart", &LevelInfo::Restart);
    f.Operation("NextLevel", &LevelInfo::NextLevel);
}

void LevelInfo::ResetStatics() {
    // A new event without arguments must join this list, or its listeners survive the reset.
    for (Event* e :
         {&LevelStartEvent, &RestartEvent, &LevelFailedEvent, &NextLevelEvent, &FinishReachedEvent,
          &LevelCompletedEvent, &JumpEvent, &JumpStopEvent, &PartyLockEvent, &PartyUnlockEvent}) {
        e->Clear();
    }
    // This event carries a position, so its type differs and it cannot go in the list above.
    CoinGainEvent.Clear();
    Player.Reset();
    FinishTransform.Reset();
    _Instance.Reset();
    _Count = 1;
}

int LevelInfo::LevelId() {
    auto& store = Engine::Runtime::Current().Store();
    return store.HasKey(_LevelIdKey) ? store.GetInt(_LevelIdKey, 1) : 1;
}

void LevelInfo::OnCreate() {
    // The newest instance wins; the warning comes before the assignment because it needs the old
    // one's name.
    if (LevelInfo* existing = _Instance.Get()) {
        Engine::Log::Warning("Double LevelInfo instances, link to " +
                                 existing->GetSceneObject().Name() + " will be replaced with " +
                                 GetSceneObject().Name() + ".",
                             this);
    }
    _Instance = this;
}

void LevelInfo::OnFirstFrame() {
    Engine::Log::Info("Level start " + std::to_string(LevelId()));
}

void LevelInfo::LevelStart() {
    Engine::Log::Info("Level start");
    _Count = 1;
    LevelStartEvent.Raise();
}

void LevelInfo::FinishReached() {
    Engine::Log::Info("Finish reached");
    FinishReachedEvent.Raise();
    LevelComplete();
}

void LevelInfo::LevelComplete() {
    Engine::Log::Info("Level completed");
    LevelCompletedEvent.Raise();
}

void LevelInfo::LevelFailed() {
    Engine::Log::Info("Level failed");
    LevelFailedEvent.Raise();
}

// Raises the failure event directly, so the log has this warning in place of the "Level failed"
// line.
void LevelInfo::DeadZoneReached(Engine::SceneObject& go) {
    Engine::Log::Warning("Dead zone reached, " + go.Name(), &go);
    LevelFailedEvent.Raise();
}

void LevelInfo::Jump() {
    Engine::Log::Info("Jump");
    JumpEvent.Raise();
}

void LevelInfo::JumpStop() {
    Engine::Log::Info("Jump stop");
    JumpStopEvent.Raise();
}

void LevelInfo::PartyLocked() {
    PartyLockEvent.Raise();
}
void LevelInfo::PartyUnlocked() {
    PartyUnlockEvent.Raise();
}
void LevelInfo::CointGain(glm::vec3 pos) {
    CoinGainEvent.Raise(pos);
}

void LevelInfo::Restart() {
    Engine::Log::Info("Restart level");
    RestartEvent.Raise();
}

void LevelInfo::NextLevel() {
    const int n = LevelId();
    // The id has no upper bound; past the largest 32-bit value it wraps as 32-bit
    // arithmetic does, and the loader guards the ids that no scene answers.
    const int next = static_cast<int>(static_cast<std::uint32_t>(n) + 1u);
    // Stored before the event is raised, so a listener calling LevelId reads the new id. With
    // nothing stored, LevelId gives 1 and this writes 2.
    Engine::Runtime::Current().Store().SetInt(_LevelIdKey, next);
    Engine::Log::Info("Next level " + std::to_string(next));
    NextLevelEvent.Raise();
}

} // namespace Shared
