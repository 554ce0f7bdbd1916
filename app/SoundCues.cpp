#include "app/SoundCues.h"

#include "engine/core/Time.h"
#include "engine/host/Sound.h"
#include "game/Game/CoinStreak.h"
#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"

#include <iterator>

namespace Runner {

namespace {

// The hub raises a failure for every qualifying contact (the body, then each limp part that
// lands on the obstacle), so one failed run can raise several in one step. The cues are the
// player's moment, not a count of contacts: one hit and one failure tune per run, which
// also keeps several copies from adding up past full scale and clipping.
bool failedThisRun = false;

void Tap(glm::vec2) {
    Engine::Sound::Play("Tap");
}
// The coin's sound a step higher for each coin of a quick run (scripts/make-sounds.py).
constexpr const char* kCoinSteps[] = {"Coin",  "Coin1", "Coin2", "Coin3",
                                      "Coin4", "Coin5", "Coin6", "Coin7"};
Game::CoinStreak coinStreak(0.6f, static_cast<int>(std::size(kCoinSteps)));

void Coin(glm::vec3) {
    Engine::Sound::Play(kCoinSteps[coinStreak.Take(Engine::Time::GameTime())]);
}
void Start() {
    failedThisRun = false;
    coinStreak.Reset();
    Engine::Sound::Loop("Run", true);
}
void Failed() {
    Engine::Sound::Loop("Run", false);
    if (failedThisRun) {
        return;
    }
    failedThisRun = true;
    Engine::Sound::Play("Hit");
    Engine::Sound::Play("Fail");
}
void Completed() {
    Engine::Sound::Loop("Run", false);
    Engine::Sound::Play("Finish");
}
void Leave() {
    failedThisRun = false;
    Engine::Sound::Loop("Run", false);
}

} // namespace

void ConnectSoundCues() {
    failedThisRun = false;
    Shared::GameInput::CursorPressedEvent.Subscribe<&Tap>();
    Shared::LevelInfo::CoinGainEvent.Subscribe<&Coin>();
    Shared::LevelInfo::LevelStartEvent.Subscribe<&Start>();
    Shared::LevelInfo::LevelFailedEvent.Subscribe<&Failed>();
    Shared::LevelInfo::LevelCompletedEvent.Subscribe<&Completed>();
    Shared::LevelInfo::RestartEvent.Subscribe<&Leave>();
    Shared::LevelInfo::NextLevelEvent.Subscribe<&Leave>();
}

} // namespace Runner
