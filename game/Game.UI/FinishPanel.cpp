/*
 * Opens the finish panel by logging the completion and activating each direct child, listening
 * from the first frame until it is destroyed.
 */
#include "game/Game.UI/FinishPanel.h"

#include "engine/core/Log.h"
#include "game/Shared/LevelInfo.h"

ENGINE_REGISTER_COMPONENT(FinishPanel, "FinishPanel",
                          "Shows its children when the level is completed.")

using Shared::LevelInfo;

void FinishPanel::OnFirstFrame() {
    LevelInfo::LevelCompletedEvent.Subscribe<&FinishPanel::OnLevelCompleted>(this);
}

void FinishPanel::OnDestroy() {
    LevelInfo::LevelCompletedEvent.Unsubscribe<&FinishPanel::OnLevelCompleted>(this);
}

// This handler keeps no shown flag, unlike FailPanel: each completion event activates the children
// again.
void FinishPanel::OnLevelCompleted() {
    Engine::Log::Info("Finish level complete");
    Engine::Transform& self = GetTransform();
    for (int i = 0; i < self.ChildCount(); ++i) {
        self.GetChild(i).GetSceneObject().SetActive(true);
    }
}
