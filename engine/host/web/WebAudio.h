#pragma once

#include "engine/host/Sound.h"
#include "engine/plugins/Haptics.h"

#include <filesystem>

namespace Engine {

// The game's sounds through Web Audio: every WAV of the sounds folder decoded once into a
// buffer, effects played as they come, one loop at a time. Browsers start audio only after
// a gesture: the context is resumed on the page's first touch, click or key, and sounds
// asked for before then are not played.
class WebSound final : public SoundDevice {
public:
    explicit WebSound(const std::filesystem::path& soundsFolder);
    void Play(std::string_view name) override;
    void Loop(std::string_view name, bool on) override;
    void SetVolume(float volume) override;
    void SetPaused(bool paused) override;
};

// The haptic pulse as a short vibration where the browser has navigator.vibrate.
class WebHaptics final : public HapticDevice {
public:
    void LightPulse() override;
};

} // namespace Engine
