#pragma once

#include "engine/host/PlayerSettings.h"

#include <imgui.h>

namespace Engine {

// The pause menu over the dimmed, frozen game: Resume, Restart level, Settings, Quit, and
// the settings page (volume, mute, haptics, frame cap, vsync, fullscreen). It only draws
// and reports; the window host acts on what the player chose.
class PauseMenu {
public:
    enum class Choice { None, Resume, Restart, Quit, SettingsChanged };

    bool IsOpen() const { return open_; }
    void Open();
    void Close() { open_ = false; }
    // Esc: back from the settings page, or resume from the main page.
    Choice Back();

    // Draws over the picture's rectangle (window points) and returns the player's choice
    // of this frame. `settings` is edited in place; SettingsChanged says it was.
    Choice Draw(ImVec2 min, ImVec2 max, ImFont* font, PlayerSettings& settings);

private:
    Choice DrawMain(float unit);
    Choice DrawSettings(float unit, PlayerSettings& settings);

    bool open_ = false;
    bool settingsPage_ = false;
};

} // namespace Engine
