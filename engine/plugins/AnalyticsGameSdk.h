#pragma once

#include "engine/plugins/AnalyticsOutbox.h"
#include "engine/runtime/Runtime.h"

#include <string_view>

namespace Engine {

// Stand-in for a game-analytics SDK. Its configuration is its own (none here); its events
// go to the outbox analytics/game-analytics.jsonl in the data folder. Events before
// Initialize are dropped with a warning, as the real SDKs do.
class GameAnalyticsSdk final : public System {
public:
    enum class ProgressionStatus { Start, Fail, Complete };

    explicit GameAnalyticsSdk(Runtime& runtime);
    static GameAnalyticsSdk& Get();

    void Initialize();
    bool IsInitialized() const { return initialized_; }
    void NewDesignEvent(std::string_view name);
    void NewDesignEvent(std::string_view name, float value);
    void NewProgressionEvent(ProgressionStatus status, std::string_view progression01);
    void NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                             std::string_view progression02);

    const std::filesystem::path& OutboxFile() const { return outbox_.File(); }

private:
    void Send(AnalyticsRecord record);

    AnalyticsOutbox outbox_;
    bool initialized_ = false;
};

} // namespace Engine
