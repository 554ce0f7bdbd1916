/*
 * Carries the player's choices between the settings store and a plain struct. Load starts from the
 * struct's defaults and replaces a field only when its key exists and its value is in range, so
 * one bad value costs that setting and not the rest. Save writes the flags as 0 or 1, the two
 * values ReadFlag accepts.
 */
#include "engine/host/PlayerSettings.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {

namespace {

bool ReadFlag(const SettingsStore& store, const char* key, bool fallback) {
    if (!store.HasKey(key)) {
        return fallback;
    }
    const int value = store.GetInt(key, fallback ? 1 : 0);
    if (value != 0 && value != 1) {
        Log::Warning(std::string("Settings: '") + key + "' is " + std::to_string(value) +
                     ", not 0 or 1; using " + (fallback ? "1" : "0"));
        return fallback;
    }
    return value == 1;
}

} // namespace

PlayerSettings PlayerSettings::Load(const SettingsStore& store) {
    PlayerSettings s;
    if (store.HasKey("Volume")) {
        const float v = store.GetFloat("Volume", s.volume);
        // A NaN or an infinity is refused here along with numbers outside the range.
        if (std::isfinite(v) && v >= 0.0f && v <= 1.0f) {
            s.volume = v;
        } else {
            Log::Warning("Settings: 'Volume' is " + std::to_string(v) +
                         ", not between 0 and 1; using the default");
        }
    }
    s.mute = ReadFlag(store, "Mute", s.mute);
    s.haptics = ReadFlag(store, "Haptics", s.haptics);
    s.vsync = ReadFlag(store, "VSync", s.vsync);
    s.fullscreen = ReadFlag(store, "Fullscreen", s.fullscreen);
    if (store.HasKey("FrameCap")) {
        const int cap = store.GetInt("FrameCap", s.frameCap);
        // Only a cap the menu offers is taken: 60 is kept, while 45 leaves the default, kGameRate.
        if (std::find(std::begin(kFrameCaps), std::end(kFrameCaps), cap) != std::end(kFrameCaps)) {
            s.frameCap = cap;
        } else {
            Log::Warning("Settings: 'FrameCap' is " + std::to_string(cap) +
                         " (0 for the game's rate, 30, 60, 120 or -1 for none); using 0");
        }
    }
    return s;
}

void PlayerSettings::Save(SettingsStore& store) const {
    store.SetFloat("Volume", volume);
    store.SetInt("Mute", mute ? 1 : 0);
    store.SetInt("Haptics", haptics ? 1 : 0);
    store.SetInt("FrameCap", frameCap);
    store.SetInt("VSync", vsync ? 1 : 0);
    store.SetInt("Fullscreen", fullscreen ? 1 : 0);
}

int PlayerSettings::FramesPerSecond(int gameTarget) const {
    if (frameCap == kUncapped) {
        // This 0 means no pacing and must not reach FramePacer::WaitAfterFrame, which takes a
        // target of 0 as 60.
        return 0;
    }
    if (frameCap > 0) {
        return frameCap;
    }
    return gameTarget > 0 ? gameTarget : 60;
}

} // namespace Engine
