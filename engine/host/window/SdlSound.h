#pragma once

#include "engine/host/Sound.h"

#include <SDL_mixer.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

// The window's sounds through SDL_mixer: every WAV file of content/sounds/ is loaded when
// the device opens, effects play on free channels, one channel is kept for the loop.
class SdlSound final : public SoundDevice {
public:
    // None when no audio device opens (said once in the log): the game is silent then.
    static std::unique_ptr<SdlSound> Open(const std::filesystem::path& soundsFolder);
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    void Play(std::string_view name) override;
    void Loop(std::string_view name, bool on) override;
    void SetVolume(float volume) override;
    void SetPaused(bool paused) override;

private:
    SdlSound() = default;
    Mix_Chunk* Find(std::string_view name) const;

    struct Clip {
        std::string name;
        Mix_Chunk* chunk = nullptr;
    };
    std::vector<Clip> clips_;
    std::string looping_;
    static constexpr int kLoopChannel = 0;
};

} // namespace Engine
