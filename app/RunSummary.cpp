/*
 * Tallies LevelInfo's events in one set of counters shared by the whole program, which CountRun
 * clears before it subscribes the handlers.
 */
#include "app/RunSummary.h"

#include "game/Shared/LevelInfo.h"

#include <fmt/format.h>

namespace Runner {

namespace {

RunCounts counts;
// Whether the level started last has ended (beaten or failed) yet.
bool ended = true;

void Started() {
    ++counts.played;
    ended = false;
}
// Only the first result after a start counts: a failure followed by a completion adds one to
// failed and nothing to beaten.
void Failed() {
    if (!ended) {
        ++counts.failed;
        ended = true;
    }
}
void Completed() {
    if (!ended) {
        ++counts.beaten;
        ended = true;
    }
}
void Coin(glm::vec3) {
    ++counts.coins;
}

} // namespace

void CountRun() {
    counts = {};
    // Starts as true so that a result arriving before any level start is not counted.
    ended = true;
    Shared::LevelInfo::LevelStartEvent.Subscribe<&Started>();
    Shared::LevelInfo::LevelFailedEvent.Subscribe<&Failed>();
    Shared::LevelInfo::LevelCompletedEvent.Subscribe<&Completed>();
    Shared::LevelInfo::CoinGainEvent.Subscribe<&Coin>();
}

const RunCounts& CountedRun() {
    return counts;
}

std::string SummaryLine(const RunCounts& c, int frames) {
    return fmt::format("runner: levels played {}, beaten {}, failed {}, coins {}, frames {}",
                       c.played, c.beaten, c.failed, c.coins, frames);
}

} // namespace Runner
