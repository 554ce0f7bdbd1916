#pragma once

#include "engine/core/Runtime.h"
#include "engine/host/LevelRestart.h"

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

struct HeadlessOptions {
    int frames = 0;                                 // 0: until quit is asked for
    std::optional<std::filesystem::path> saveScene; // write the active scene at the end
    // Frame i lasts frameSeconds[i] of real time (a recorded window run played again);
    // the frames after them 1 / target frame rate.
    std::vector<double> frameSeconds;
    // A recorded window run's restarts from its pause menu: before these game frames, in
    // order, the level restarts as the menu restarted it.
    std::vector<int> restartFrames;
    RestartLevelCall restartLevel;
    // Set (by a signal handler) to a signal's number: the run ends after the frame that is
    // running, as it ends after its last frame.
    const volatile std::sig_atomic_t* stopSignal = nullptr;
};

// Checks that every scene of the build list loads, so bad content is reported before
// anything runs. Returns the first error.
std::optional<ContentError> ValidateBuildList(const Project& project);

// Runs the bootstrap scene for the given number of frames with frames of exactly
// 1 / target frame rate (or the lengths given), then the quit calls. Returns the process exit code.
int RunHeadless(Runtime& runtime, const HeadlessOptions& options);

} // namespace Engine
