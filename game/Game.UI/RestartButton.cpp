/*
 * Passes a button press on to the level hub's Restart; without a hub assigned, the press is logged
 * as an error and does nothing else.
 */
#include "game/Game.UI/RestartButton.h"

#include "engine/core/Log.h"
#include "game/Shared/LevelInfo.h"

ENGINE_REGISTER_COMPONENT(RestartButton, "RestartButton",
                          "What a control calls to play the level again.")

void RestartButton::Reflect(Engine::Fields<RestartButton>& f) {
    f.Field("_levelInfo", &RestartButton::_levelInfo);
    // Registered by name next to the field, which lets ButtonPressed stay an ordinary method.
    f.Operation("ButtonPressed", &RestartButton::ButtonPressed);
}

void RestartButton::ButtonPressed() {
    Shared::LevelInfo* hub = _levelInfo.Get();
    if (hub == nullptr) {
        Engine::Log::Error("RestartButton has no LevelInfo to restart", this);
        return;
    }
    hub->Restart();
}
