/*
 * Passes game events on to the game-analytics SDK. OnCreate starts the SDK and then registers this
 * component with EventDispatcher, whose handler interface it implements for the level and custom
 * events. A level event goes out twice, as a progression step under a text name and as a design
 * event carrying the level number.
 */
#include "game/Orvel.Analitics/GAEvents.h"

#include "engine/core/Time.h"
#include "engine/plugins/AnalyticsGameSdk.h"

#include <fmt/format.h>

namespace Orvel::Analitics {

ENGINE_REGISTER_COMPONENT(
    GAEvents, "Orvel.Analitics.GAEvents",
    "The game-analytics sink: level progressions and the start and end of each run.")

namespace {
using Status = Engine::GameAnalyticsSdk::ProgressionStatus;

// Level 7 becomes level_7, without zero padding.
std::string LevelString(int levelId) {
    return fmt::format("level_{}", levelId);
}
} // namespace

void GAEvents::OnCreate() {
    // Initialize comes before registration, so an event dispatched as soon as the handler is known
    // already finds the SDK started.
    Engine::GameAnalyticsSdk::Get().Initialize();
    EventDispatcher::RegisterIventHandler(*this);
}

void GAEvents::OnFirstFrame() {
    Engine::GameAnalyticsSdk::Get().NewDesignEvent("session_start");
}

void GAEvents::OnQuit() {
    Engine::GameAnalyticsSdk::Get().NewDesignEvent("session_end", Engine::Time::GameTime());
}

void GAEvents::LevelStarted(int levelId) {
    auto& sdk = Engine::GameAnalyticsSdk::Get();
    sdk.NewProgressionEvent(Status::Start, LevelString(levelId));
    sdk.NewDesignEvent("level_start", static_cast<float>(levelId));
}

void GAEvents::LevelFailed(int levelId) {
    auto& sdk = Engine::GameAnalyticsSdk::Get();
    sdk.NewProgressionEvent(Status::Fail, LevelString(levelId), "progress_0");
    sdk.NewDesignEvent("level_failed", static_cast<float>(levelId));
}

void GAEvents::LevelCompleted(int levelId) {
    auto& sdk = Engine::GameAnalyticsSdk::Get();
    sdk.NewProgressionEvent(Status::Complete, LevelString(levelId), "progress_100");
    sdk.NewDesignEvent("level_end", static_cast<float>(levelId));
}

void GAEvents::LogCustom(const std::string& eventId, int value) {
    Engine::GameAnalyticsSdk::Get().NewDesignEvent(eventId, static_cast<float>(value));
}

} // namespace Orvel::Analitics
