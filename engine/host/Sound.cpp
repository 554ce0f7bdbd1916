#include "engine/host/Sound.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

namespace Engine {

void Sound::Play(std::string_view name) {
    // Said with or without a device, so a headless run's log shows the cues it would play.
    Log::Debug(fmt::format("Sound: {}", name));
    if (device_ != nullptr) {
        device_->Play(name);
    }
}

void Sound::Loop(std::string_view name, bool on) {
    if (device_ != nullptr) {
        device_->Loop(name, on);
    }
}

void Sound::SetVolume(float volume) {
    if (device_ != nullptr) {
        device_->SetVolume(volume);
    }
}

void Sound::SetPaused(bool paused) {
    if (device_ != nullptr) {
        device_->SetPaused(paused);
    }
}

} // namespace Engine
