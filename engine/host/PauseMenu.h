#pragma once

namespace Engine {

// The pause menu's state: open or not, and which page (Resume, Restart level, Settings, Quit
// on the main page; volume, mute, haptics, frame cap, vsync, fullscreen on the settings
// page). The host's presenter draws it over the dimmed, frozen game and reports what the
// player chose; the frame driver acts on it.
class PauseMenu {
public:
    enum class Choice { None, Resume, Restart, Quit, SettingsChanged };

    bool IsOpen() const { return open_; }
    void Open() {
        open_ = true;
        settingsPage_ = false;
    }
    void Close() { open_ = false; }
    // Esc: back from the settings page, or resume from the main page.
    Choice Back() {
        if (settingsPage_) {
            settingsPage_ = false;
            return Choice::None;
        }
        return Choice::Resume;
    }

    bool OnSettingsPage() const { return settingsPage_; }
    void ShowSettingsPage(bool shown) { settingsPage_ = shown; }

private:
    bool open_ = false;
    bool settingsPage_ = false;
};

} // namespace Engine
