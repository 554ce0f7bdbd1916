/*
 * Looks through the active scene's objects and restarts through the first LevelInfo found, or
 * reloads the scene by its index.
 */
#include "app/RestartLevel.h"

#include "game/Shared/LevelInfo.h"

namespace Runner {

void RestartLevel(Engine::Runtime& runtime) {
    for (const auto& object : runtime.ActiveScene().Objects()) {
        if (auto* hub = object->GetComponent<Shared::LevelInfo>()) {
            hub->Restart();
            return;
        }
    }
    runtime.LoadScene(runtime.ActiveSceneIndex());
}

} // namespace Runner
