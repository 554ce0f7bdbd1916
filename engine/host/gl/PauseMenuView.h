#pragma once

#include "engine/host/PauseMenu.h"
#include "engine/host/PlayerSettings.h"

#include <imgui.h>

namespace Engine {

// Draws the pause menu over the picture's rectangle (window points) with Dear ImGui and
// returns the player's choice of this frame. `settings` is edited in place;
// SettingsChanged says it was. Without `canFullscreen` the Fullscreen box is shown greyed
// and unticked, and cannot be ticked.
PauseMenu::Choice DrawPauseMenu(PauseMenu& menu, ImVec2 min, ImVec2 max, ImFont* font,
                                PlayerSettings& settings, bool canFullscreen);

} // namespace Engine
