#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Runner {

// The player's data folder: $XDG_DATA_HOME/runner, or ~/.local/share/runner when that is
// unset or not an absolute path (a relative one is to be ignored). Nothing when no home
// folder can be found either.
std::optional<std::filesystem::path> PlayerDataFolder();

// A fresh, empty folder under the system's temporary folder for a run that must leave the
// player's save alone; it is removed, with everything in it, with the object.
class TemporaryDataFolder {
public:
    // Throws std::filesystem::filesystem_error when no folder can be made.
    TemporaryDataFolder();
    ~TemporaryDataFolder();
    TemporaryDataFolder(const TemporaryDataFolder&) = delete;
    TemporaryDataFolder& operator=(const TemporaryDataFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace Runner
