#pragma once

#include <filesystem>
#include <optional>

namespace Runner {

struct CheckOptions {
    std::filesystem::path content;
    std::optional<int> level;                 // a build index; none: every level scene
    std::optional<std::filesystem::path> map; // a folder for a map of each level (LevelMap)
};

// Plays each level scene headless with the autopilot, from a fresh data folder, and prints
// one row per level: its title, beaten or failed (and by what), the frames to the finish,
// the coins taken of the coins in the level and the mean pose error at the pose points.
// Returns the exit code: failure when a level cannot be beaten or does not load.
int RunCheck(const CheckOptions& options);

} // namespace Runner
