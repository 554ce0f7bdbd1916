#include "engine/host/Sound.h"

namespace Engine {

void Sound::Play(std::string_view name) {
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
