#include "engine/host/window/SdlSound.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>

namespace Engine {

namespace {

extern "C" {
// ALSA's error handler: where the library's own messages go.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
}

// Without a sound card ALSA writes a dozen lines of its own to standard error while SDL
// tries its devices; the one log line below says all of it. SDL loads the library at run
// time, so it is loaded here first (the same copy SDL then gets) and given a handler that
// drops the messages. Where there is no ALSA there is nothing to silence.
void SilenceAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) {
        return;
    }
    void* symbol = dlsym(alsa, "snd_lib_error_set_handler");
    if (symbol != nullptr) {
        AlsaSetErrorHandler set = nullptr;
        static_assert(sizeof set == sizeof symbol);
        std::memcpy(&set, &symbol, sizeof set);
        set(&DropAlsaMessage);
    }
    // Kept loaded: the handler must stay with the library SDL goes on using.
}

} // namespace

std::unique_ptr<SdlSound> SdlSound::Open(const std::filesystem::path& soundsFolder) {
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Warning(std::string("No audio device: the game plays without sound (") +
                     SDL_GetError() + ")");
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
