#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <optional>

namespace Runner {

// What the program reports to its caller, as command-line tools do.
enum ExitCode : int {
    ExitSuccess = 0,
    ExitFailure = 1, // the work failed: bad content, a file not written, a frame not reached
    ExitUsage = 2,   // the command line is wrong
};

enum class HostChoice {
    Automatic, // a window when a usable display is there, headless otherwise
    Headless,
    Window, // a window or nothing
};

struct PlayOptions {
    // `runner check`: play the level scenes with the autopilot and report on each.
    bool check = false;
    std::optional<int> checkLevel;                 // none: every level
    std::optional<std::filesystem::path> checkMap; // where the maps of the levels go
    // `runner components`: print the reference of the component types instead of playing.
    bool components = false;
    bool componentsMarkdown = false;
    bool componentsSchema = false; // the JSON Schema of content files instead
    // `runner verify`: load every scene of the build list and record that it passed.
    bool verify = false;
    std::optional<std::filesystem::path> verifyRecord; // none: beside the content folder
    HostChoice host = HostChoice::Automatic;
    std::filesystem::path content;
    std::optional<std::filesystem::path> dataDir;
    std::optional<int> frames; // none given: the host's default
    glm::ivec2 screen{1080, 1920};
    std::optional<std::filesystem::path> logFile;
    std::optional<std::filesystem::path> saveScene;
    std::optional<std::filesystem::path> inputScript;
    // Write what the device delivered as an input script that replays the run.
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::filesystem::path> windowScript;
    int screenshotFrame = 60;
    bool noAutopilot = false;
    bool autopilot = false; // in a window: watch the autopilot play
    bool debugShapes = false;
    bool watch = false;   // live reload of the active level in the window
    bool verbose = false; // every log entry on the console, not only warnings and errors
};

// Frames a headless run plays when --frames is not given: one minute of game time.
inline constexpr int HeadlessDefaultFrames = 3600;

// Reads `runner play [options]`, `runner check [options]`, `runner components [options]` or
// `runner verify [options]`. Returns
// the exit code when the program is already done (help or version printed, or a usage error
// reported on one line), or nothing when `options` are ready to play.
std::optional<int> ParseCommandLine(int argc, char** argv, PlayOptions& options);

} // namespace Runner
