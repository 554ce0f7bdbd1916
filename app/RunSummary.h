#pragma once

#include <string>

namespace Runner {

// What a run of `runner play` came to, for the one line the console shows at its end:
// the levels started, beaten and failed, the coins collected and the frames run. A failure
// counts once per level played, however many contacts raised it.
struct RunCounts {
    int played = 0;
    int beaten = 0;
    int failed = 0;
    int coins = 0;
};

// Counts the level hub's happenings from now on. The hub's lists are reset when a runtime
// starts, so this is called after the runtime is made (as the sound cues are).
void CountRun();
const RunCounts& CountedRun();

// "runner: levels played 3, beaten 2, failed 1, coins 12, frames 3600"
std::string SummaryLine(const RunCounts& counts, int frames);

} // namespace Runner
