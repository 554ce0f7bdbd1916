#pragma once

#include "engine/runtime/Runtime.h"

#include <memory>
#include <string_view>

namespace Engine {

// What plays a pulse on the hardware. A host that has a vibrating device gives one to the
// runtime's haptics; without one the pulses are only counted and logged.
class HapticDevice {
public:
    virtual ~HapticDevice() = default;
    virtual void LightPulse() = 0;
};

// The haptic feedback plug-in: the light-impact pulse. Every runtime has one; it counts the
// pulses it gives and logs each at debug level, so tests and a run's log can see them, and
// plays them on the host's device when there is one. The player turns haptics off with the
// settings key "Haptics" = 0; off, a pulse is neither played nor counted.
class Haptics final : public System {
public:
    static constexpr std::string_view kSettingKey = "Haptics";

    // A light impact on the current runtime's haptics.
    static void LightImpact();
    // The current runtime's haptics.
    static Haptics& Current();

    explicit Haptics(Runtime& runtime) : runtime_(runtime) {}
    void PlayLightImpact();
    int PulseCount() const { return pulses_; }
    bool Enabled() const;
    void SetDevice(std::unique_ptr<HapticDevice> device) { device_ = std::move(device); }
    bool HasDevice() const { return device_ != nullptr; }

private:
    Runtime& runtime_;
    std::unique_ptr<HapticDevice> device_;
    int pulses_ = 0;
};

} // namespace Engine
