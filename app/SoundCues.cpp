#include "app/SoundCues.h"

#include "engine/host/Sound.h"
#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"

namespace Runner {

namespace {

void Tap(glm::vec2) {
    Engine::Sound::Play("Tap");
}
void Coin(glm::vec3) {
    Engine::Sound::Play("Coin");
}
void Start() {
    Engine::Sound::Loop("Run", true);
}
void Failed() {
    Engine::Sound::Loop("Run", false);
    Engine::Sound::Play("Hit");
    Engine::Sound::Play("Fail");
}
void Completed() {
    Engine::Sound::Loop("Run", false);
    Engine::Sound::Play("Finish");
}
void Leave() {
    Engine::Sound::Loop("Run", false);
}

} // namespace

void ConnectSoundCues() {
    Shared::GameInput::CursorPressedEvent.Subscribe<&Tap>();
    Shared::LevelInfo::CoinGainEvent.Subscribe<&Coin>();
    Shared::LevelInfo::LevelStartEvent.Subscribe<&Start>();
    Shared::LevelInfo::LevelFailedEvent.Subscribe<&Failed>();
    Shared::LevelInfo::LevelCompletedEvent.Subscribe<&Completed>();
    Shared::LevelInfo::RestartEvent.Subscribe<&Leave>();
    Shared::LevelInfo::NextLevelEvent.Subscribe<&Leave>();
}

} // namespace Runner
