/*
 * Publishes its transform on creation and reports the finish to LevelInfo once, on the first entry
 * tagged "Player".
 */
#include "game/Running/Finish.h"

#include "engine/physics/Collider.h"
#include "game/Shared/LevelInfo.h"

namespace Running {

ENGINE_REGISTER_COMPONENT(Finish, "Running.Finish",
                          "The finish line: the player entering its trigger completes the level.")

void Finish::OnCreate() {
    _finished = false;
    Shared::LevelInfo::FinishTransform = &GetTransform();
}

void Finish::OnTriggerEnter(Engine::Collider& other) {
    if (_finished || other.GetSceneObject().Tag() != "Player") {
        return;
    }
    // Set before the call, so an entry arriving while FinishReached runs is already ignored.
    _finished = true;
    Shared::LevelInfo::FinishReached();
}

} // namespace Running
