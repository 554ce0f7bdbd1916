/*
 * Finds a haptic device that can rumble and wraps it as the engine's HapticDevice. A successful
 * open leaves SDL's haptic subsystem running and hands it, with the device, to the SdlRumble
 * object, whose destructor ends both. The other ways out of OpenSdlHaptics undo what they started
 * and return null.
 */
#include "engine/host/window/SdlHaptics.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <string>

namespace Engine {

namespace {

// A light impact: a short, soft rumble.
constexpr float kStrength = 0.35f;
constexpr Uint32 kMilliseconds = 30;

class SdlRumble final : public HapticDevice {
public:
    explicit SdlRumble(SDL_Haptic* haptic) : haptic_(haptic) {}
    // The device is closed before its subsystem ends. The object must be destroyed before
    // SDL_Quit.
    ~SdlRumble() override {
        SDL_HapticClose(haptic_);
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
    SdlRumble(const SdlRumble&) = delete;
    SdlRumble& operator=(const SdlRumble&) = delete;

    void LightPulse() override {
        // A failed pulse is only logged, so the game goes on without it.
        if (SDL_HapticRumblePlay(haptic_, kStrength, kMilliseconds) != 0) {
            Log::Debug(std::string("Haptics: the rumble did not play: ") + SDL_GetError());
        }
    }

private:
    SDL_Haptic* haptic_;
};

} // namespace

std::unique_ptr<HapticDevice> OpenSdlHaptics() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        Log::Debug(std::string("Haptics: no haptic support: ") + SDL_GetError());
        return nullptr;
    }
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* haptic = SDL_HapticOpen(i);
        if (haptic == nullptr) {
            continue;
        }
        // SDL plays a simple rumble only after SDL_HapticRumbleInit has succeeded, so LightPulse
        // relies on this step.
        if (SDL_HapticRumbleSupported(haptic) == SDL_TRUE && SDL_HapticRumbleInit(haptic) == 0) {
            const char* name = SDL_HapticName(i);
            Log::Info(std::string("Haptics: rumble on ") + (name ? name : "a haptic device"));
            return std::make_unique<SdlRumble>(haptic);
        }
        // Opened but of no use: closed before the next one is tried.
        SDL_HapticClose(haptic);
    }
    Log::Debug("Haptics: no device that can rumble");
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    return nullptr;
}

} // namespace Engine
