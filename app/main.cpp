// The runner program: plays the game from the bootstrap scene.
#include "app/Autopilot.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/host/Headless.h"
#include "engine/host/window/Window.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/Project.h"
#include "game/Shared/LevelInfo.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "runner";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "runner";
    }
    return std::filesystem::current_path() / "runner-data";
}

// The source tree's content for a developer build; next to the program (or in its
// share folder) for a copy that was moved or installed.
std::filesystem::path DefaultContentDir() {
    const std::filesystem::path built = RUNNER_CONTENT_DIR;
    std::error_code ec;
    if (std::filesystem::exists(built / "project.json", ec)) {
        return built;
    }
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const auto& candidate :
             {exe.parent_path() / "content",
              exe.parent_path().parent_path() / "share" / "runner" / "content"}) {
            if (std::filesystem::exists(candidate / "project.json", ec)) {
                return candidate;
            }
        }
    }
    return built;
}

bool ParseScreen(const std::string& text, glm::ivec2& out) {
    int w = 0;
    int h = 0;
    char x = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') ||
        w <= 0 || h <= 0) {
        return false;
    }
    out = {w, h};
    return true;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runner: a one-finger runner game"};
    app.require_subcommand(1);

    auto* play = app.add_subcommand("play", "Play from the bootstrap scene");
    bool headless = false;
    std::string content = DefaultContentDir().string();
    std::string dataDir;
    int frames = 3600;
    std::string screen = "1080x1920";
    std::string logFile;
    std::string saveScene;
    std::string inputScript;
    play->add_flag("--headless", headless,
                   "Run without a window (frames of exactly 1/60 s); the default when no "
                   "display is there");
    bool debugShapes = false;
    play->add_flag("--debug-shapes", debugShapes,
                   "In a window, start with the debug shapes shown (F1 toggles them)");
    std::string screenshot;
    int screenshotFrame = 60;
    play->add_option("--screenshot", screenshot, "In a window, save a frame as a PNG file");
    std::string windowScript;
    play->add_option("--window-script", windowScript,
                     "In a window, play keys, focus changes, resizes, mouse events and "
                     "screenshots from this script (see the README)")
        ->check(CLI::ExistingFile);
    play->add_option("--screenshot-frame", screenshotFrame, "The frame --screenshot saves")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    play->add_option("--content", content, "Content folder with project.json")
        ->check(CLI::ExistingDirectory)
        ->capture_default_str();
    play->add_option("--data-dir", dataDir,
                     "Folder for the settings file (default: $XDG_DATA_HOME/runner)");
    play->add_option("--frames", frames, "Frames to run; 0 runs until the game quits")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    play->add_option("--screen", screen, "Screen size in pixels, WIDTHxHEIGHT")
        ->capture_default_str();
    play->add_option("--log-file", logFile,
                     "Write the log here, one entry a line: level<TAB>message[<TAB>object]");
    play->add_option("--save-scene", saveScene,
                     "At the end, write the active scene in the scene file format");

    bool noAutopilot = false;
    play->add_flag("--no-autopilot", noAutopilot,
                   "Headless without --input: leave the game untouched instead of letting the "
                   "autopilot play");
    play->add_option("--input", inputScript,
                     "Play the presses, moves and releases of this script (see the README)")
        ->check(CLI::ExistingFile);

    CLI11_PARSE(app, argc, argv);

    glm::ivec2 screenSize;
    if (!ParseScreen(screen, screenSize)) {
        std::fprintf(stderr,
                     "runner: --screen: expected WIDTHxHEIGHT, for example 1080x1920, got '%s'\n",
                     screen.c_str());
        return 2;
    }

    auto console = std::make_shared<Engine::ConsoleSink>();
    Engine::Log::AddSink(console);
    if (!logFile.empty()) {
        auto file = std::make_shared<Engine::FileSink>(logFile);
        if (!file->IsOpen()) {
            std::fprintf(stderr, "runner: cannot write the log file '%s'\n", logFile.c_str());
            return 2;
        }
        file->minLevel = Engine::LogLevel::Debug;
        Engine::Log::AddSink(file);
    }

    const bool window = !headless && Engine::DisplayAvailable();
    if (!headless && !window) {
        std::fprintf(stderr, "runner: no display; running headless\n");
    }

    Engine::RuntimeConfig config;
    config.contentDir = content;
    config.dataDir = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
    config.screen = screenSize;

    try {
        Engine::Project project = Engine::Project::Load(config.contentDir);
        if (auto error = Engine::ValidateBuildList(project)) {
            std::fprintf(stderr, "runner: bad content: %s\n", error->Describe().c_str());
            return 1;
        }
        std::unique_ptr<Engine::InputDevice> device;
        if (!inputScript.empty()) {
            try {
                device =
                    std::make_unique<Engine::ScriptedInput>(Engine::InputScript::Load(inputScript));
            } catch (const Engine::ContentException& e) {
                std::fprintf(stderr, "runner: bad input script: %s\n",
                             e.Error().Describe().c_str());
                return 1;
            }
        }
        if (!device && !window && !noAutopilot) {
            device = std::make_unique<Runner::Autopilot>();
        }
        Engine::Runtime runtime(config);
        if (device) {
            runtime.GetSystem<Engine::InputSystem>()->SetDevice(std::move(device));
        }
        if (window) {
            Engine::WindowOptions options;
            if (!windowScript.empty()) {
                try {
                    options.script = Engine::WindowScript::Load(windowScript);
                } catch (const Engine::ContentException& e) {
                    std::fprintf(stderr, "runner: bad window script: %s\n",
                                 e.Error().Describe().c_str());
                    return 1;
                }
            }
            // The pause menu restarts through the level hub, as the restart button does.
            options.restartLevel = [](Engine::Runtime& rt) {
                for (const auto& object : rt.ActiveScene().Objects()) {
                    if (auto* hub = object->GetComponent<Shared::LevelInfo>()) {
                        hub->Restart();
                        return;
                    }
                }
                rt.LoadScene(rt.ActiveSceneIndex());
            };
            options.frames = play->count("--frames") > 0 ? frames : 0;
            options.windowInput = inputScript.empty();
            options.debugShapes = debugShapes;
            if (!screenshot.empty()) {
                options.screenshot = screenshot;
                options.screenshotFrame = screenshotFrame;
            }
            if (!saveScene.empty()) {
                options.saveScene = saveScene;
            }
            return Engine::RunWindow(runtime, options);
        }
        Engine::HeadlessOptions options;
        options.frames = frames;
        if (!saveScene.empty()) {
            options.saveScene = saveScene;
        }
        return Engine::RunHeadless(runtime, options);
    } catch (const Engine::ContentException& e) {
        std::fprintf(stderr, "runner: bad content: %s\n", e.Error().Describe().c_str());
        return 1;
    }
}
