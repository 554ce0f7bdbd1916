#pragma once

namespace Engine {

class SettingsStore;

// The player's own choices from the window's settings menu, kept in the settings store
// next to the game's keys: "Volume" (float, 0 to 1), "Mute", "Haptics", "FrameCap",
// "VSync" and "Fullscreen" (integers). A stored value out of its range (a hand-edited
// file) falls back to the default with a warning.
struct PlayerSettings {
    // Frame caps the menu offers: the game's own target rate, fixed rates, or none.
    static constexpr int kGameRate = 0;
    static constexpr int kUncapped = -1;
    static constexpr int kFrameCaps[] = {kGameRate, 30, 60, 120, kUncapped};

    float volume = 0.8f;
    bool mute = false;
    bool haptics = true;
    int frameCap = kGameRate;
    bool vsync = true;
    bool fullscreen = false;

    static PlayerSettings Load(const SettingsStore& store);
    void Save(SettingsStore& store) const;

    // The rate the window paces its frames to, the player's choice winning over the
    // game's target (`gameTarget`, 0 or less for the default 60); 0 for no pacing.
    int FramesPerSecond(int gameTarget) const;
    // The volume the sound plays at: 0 when muted.
    float EffectiveVolume() const { return mute ? 0.0f : volume; }

    bool operator==(const PlayerSettings&) const = default;
};

} // namespace Engine
