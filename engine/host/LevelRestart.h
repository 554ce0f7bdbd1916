#pragma once

#include "engine/runtime/Runtime.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace Engine {

// How the host restarts the level for the player (the window's pause menu); without one
// the active scene loads again.
using RestartLevelCall = std::function<void(Runtime&)>;

// The level restarts that come from the host rather than from the game's own input: the
// player's, written into the recording if one is made, and a script's, replayed before the
// game frame they were chosen before. Both take one path, so a replay restarts exactly as
// the run did.
class LevelRestart {
public:
    // `replayFrames`: the game frames before which a script restarts, in order.
    LevelRestart(RestartLevelCall restart, std::vector<int> replayFrames);

    // The player restarts now, between frames.
    void Now(Runtime& runtime) const;
    // Before the next game frame runs (and before the host stops): the script's restarts
    // due by then.
    void ReplayDue(Runtime& runtime);

private:
    RestartLevelCall restart_;
    std::vector<int> replayFrames_;
    size_t next_ = 0;
};

} // namespace Engine
