/*
 * Opens the fail panel by activating its direct children on the first failure event, then ignores
 * later ones through _shown, which is not cleared again in this component.
 */
#include "game/Game.UI/FailPanel.h"

#include "game/Shared/LevelInfo.h"

ENGINE_REGISTER_COMPONENT(FailPanel, "FailPanel", "Shows its children when the level is failed.")

using Shared::LevelInfo;

void FailPanel::OnFirstFrame() {
    LevelInfo::LevelFailedEvent.Subscribe<&FailPanel::OnFail>(this);
}

void FailPanel::OnDestroy() {
    LevelInfo::LevelFailedEvent.Unsubscribe<&FailPanel::OnFail>(this);
}

void FailPanel::OnFail() {
    if (_shown) {
        return;
    }
    _shown = true;
    Engine::Transform& self = GetTransform();
    for (int i = 0; i < self.ChildCount(); ++i) {
        self.GetChild(i).GetSceneObject().SetActive(true);
    }
}
