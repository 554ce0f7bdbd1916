/*
 * Gives light haptic pulses, counting each one and passing it to the host's device if there is
 * one. The stored setting is read again for every pulse, so a change takes effect at the next one.
 */
#include "engine/plugins/Haptics.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#include <cassert>
#include <string>

namespace Engine {

namespace {
[[maybe_unused]] const bool kSystem = RegisterSystemFactory(
    [](Runtime& runtime) -> std::unique_ptr<System> { return std::make_unique<Haptics>(runtime); });
} // namespace

Haptics& Haptics::Current() {
    Haptics* haptics = Runtime::Current().GetSystem<Haptics>();
    assert(haptics != nullptr && "every runtime has its haptics");
    return *haptics;
}

void Haptics::LightImpact() {
    Current().PlayLightImpact();
}

bool Haptics::Enabled() const {
    // A missing key counts as on, as does any value other than 0.
    return runtime_.Store().GetInt(kSettingKey, 1) != 0;
}

void Haptics::PlayLightImpact() {
    if (!Enabled()) {
        Log::Debug("Haptics: light impact skipped, haptics are off");
        return;
    }
    ++pulses_;
    // Asked first to spare building the text when debug logging is off.
    if (Log::Wants(LogLevel::Debug)) {
        Log::Debug("Haptics: light impact " + std::to_string(pulses_));
    }
    if (device_) {
        device_->LightPulse();
    }
}

} // namespace Engine
