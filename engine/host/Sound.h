#pragma once

#include <string_view>

namespace Engine {

// What plays the game's sounds: the window's mixer. Headless there is none and every call
// is silent.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // A short effect by its name (the file content/sounds/<name>.wav).
    virtual void Play(std::string_view name) = 0;
    // Starts or stops the looping sound `name`; starting it again changes nothing.
    virtual void Loop(std::string_view name, bool on) = 0;
    virtual void SetVolume(float volume) = 0; // 0 to 1
    // Holds every sound where it is (the pause menu) or lets them go on.
    virtual void SetPaused(bool paused) = 0;
};

// The game's sounds by name, played through the host's device when it has one.
class Sound {
public:
    static void Play(std::string_view name);
    static void Loop(std::string_view name, bool on);
    // For the host: the player's volume, and everything held while the game is paused.
    static void SetVolume(float volume);
    static void SetPaused(bool paused);
    // For the host: the device to play through (none for silence). It must outlive its
    // use; the host sets none before it goes.
    static void SetDevice(SoundDevice* device) { device_ = device; }

private:
    static inline SoundDevice* device_ = nullptr;
};

} // namespace Engine
