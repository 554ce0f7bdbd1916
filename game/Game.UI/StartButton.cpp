/*
 * Waits for the first cursor press, then starts the level and deactivates its direct children. The
 * handler removes its own subscription, so one instance starts the level at most once.
 */
#include "game/Game.UI/StartButton.h"

#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"

namespace Game::UI {

ENGINE_REGISTER_COMPONENT(StartButton, "Game.UI.StartButton",
                          "The start gate: the first press starts the level and hides the hint.")

using Shared::GameInput;

void StartButton::OnFirstFrame() {
    GameInput::CursorPressedEvent.Subscribe<&StartButton::OnPress>(this);
}

void StartButton::OnDestroy() {
    // Matters when no press came before destruction; otherwise OnPress has already unsubscribed.
    GameInput::CursorPressedEvent.Unsubscribe<&StartButton::OnPress>(this);
}

void StartButton::OnPress(glm::vec2) {
    // Only the first press counts.
    GameInput::CursorPressedEvent.Unsubscribe<&StartButton::OnPress>(this);
    Shared::LevelInfo::LevelStart();
    Engine::Transform& self = GetTransform();
    for (int i = 0; i < self.ChildCount(); ++i) {
        self.GetChild(i).GetSceneObject().SetActive(false);
    }
}

} // namespace Game::UI
