#include "engine/host/window/SdlSound.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace Engine {

std::unique_ptr<SdlSound> SdlSound::Open(const std::filesystem::path& soundsFolder) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Info(std::string("No audio device: the game plays without sound (") + SDL_GetError() +
                  ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlSound> sound(new SdlSound);
    Mix_AllocateChannels(16);
    Mix_ReserveChannels(1); // the loop's
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(soundsFolder, ec)) {
        if (entry.path().extension() != ".wav") {
            continue;
        }
        Mix_Chunk* chunk = Mix_LoadWAV(entry.path().c_str());
        if (chunk == nullptr) {
            Log::Error("Cannot read the sound " + entry.path().filename().string() + ": " +
                       Mix_GetError());
            continue;
        }
        sound->clips_.push_back({entry.path().stem().string(), chunk});
    }
    return sound;
}

SdlSound::~SdlSound() {
    Mix_HaltChannel(-1);
    for (Clip& clip : clips_) {
        Mix_FreeChunk(clip.chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlSound::Find(std::string_view name) const {
    const auto it =
        std::find_if(clips_.begin(), clips_.end(), [&](const Clip& c) { return c.name == name; });
    return it == clips_.end() ? nullptr : it->chunk;
}

void SdlSound::Play(std::string_view name) {
    if (Mix_Chunk* chunk = Find(name)) {
        Mix_PlayChannel(-1, chunk, 0);
    }
}

void SdlSound::Loop(std::string_view name, bool on) {
    if (!on) {
        if (!looping_.empty() && looping_ == name) {
            Mix_HaltChannel(kLoopChannel);
            looping_.clear();
        }
        return;
    }
    if (looping_ == name) {
        return;
    }
    if (Mix_Chunk* chunk = Find(name)) {
        Mix_PlayChannel(kLoopChannel, chunk, -1);
        looping_.assign(name);
    }
}

void SdlSound::SetVolume(float volume) {
    const int v = static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    Mix_Volume(-1, v);
    // The running loop stays in the background under the effects.
    Mix_Volume(kLoopChannel, v / 3);
}

void SdlSound::SetPaused(bool paused) {
    if (paused) {
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
    }
}

} // namespace Engine
