/*
 * Accepts design and progression events and hands them to an outbox as records of one common
 * shape. The public event methods only build a record; the private Send is the single gate that
 * drops it while Initialize has not been called. Once set, the initialised state lasts as long as
 * the object.
 */
#include "engine/plugins/AnalyticsGameSdk.h"

#include "engine/core/Log.h"

#include <cassert>

namespace Engine {

namespace {

[[maybe_unused]] const bool kSystem =
    RegisterSystemFactory([](Runtime& runtime) -> std::unique_ptr<System> {
        return std::make_unique<GameAnalyticsSdk>(runtime);
    });

// The text becomes the record's name, so changing it changes what is written to the outbox.
const char* StatusName(GameAnalyticsSdk::ProgressionStatus status) {
    switch (status) {
    case GameAnalyticsSdk::ProgressionStatus::Start:
        return "start";
    case GameAnalyticsSdk::ProgressionStatus::Fail:
        return "fail";
    case GameAnalyticsSdk::ProgressionStatus::Complete:
        return "complete";
    }
    // Reached only by a value outside the enumerators.
    return "start";
}

} // namespace

GameAnalyticsSdk::GameAnalyticsSdk(Runtime& runtime)
    : outbox_("game-analytics",
              runtime.Config().dataDir.empty()
                  ? std::filesystem::path{}
                  : runtime.Config().dataDir / "analytics" / "game-analytics.jsonl") {}

GameAnalyticsSdk& GameAnalyticsSdk::Get() {
    auto* sdk = Runtime::Current().GetSystem<GameAnalyticsSdk>();
    assert(sdk != nullptr && "every runtime has the SDK");
    return *sdk;
}

void GameAnalyticsSdk::Initialize() {
    // Repeated calls do nothing, so the log line appears once per instance.
    if (!initialized_) {
        initialized_ = true;
        Log::Info("game-analytics: initialised");
    }
}

void GameAnalyticsSdk::Send(AnalyticsRecord record) {
    if (!initialized_) {
        Log::Warning("game-analytics: " + record.kind + " " + record.name +
                     " before initialisation; dropped");
        return;
    }
    outbox_.Send(record);
}

void GameAnalyticsSdk::NewDesignEvent(std::string_view name) {
    // No value is kept apart from a value of 0: the outbox writes null for the first and a number
    // for the second.
    Send({"design", std::string(name), std::nullopt, {}});
}

void GameAnalyticsSdk::NewDesignEvent(std::string_view name, float value) {
    Send({"design", std::string(name), value, {}});
}

void GameAnalyticsSdk::NewProgressionEvent(ProgressionStatus status,
                                           std::string_view progression01) {
    // The status takes the place of the event name, and the caller's text goes into the
    // progression list.
    Send({"progression", StatusName(status), std::nullopt, {std::string(progression01)}});
}

void GameAnalyticsSdk::NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                           std::string_view progression02) {
    // Complete with "world1" and "level3" is logged as "game-analytics: progression complete
    // world1 level3".
    Send({"progression",
          StatusName(status),
          std::nullopt,
          {std::string(progression01), std::string(progression02)}});
}

} // namespace Engine
