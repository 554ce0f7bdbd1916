// The runner program: plays the game from the bootstrap scene, in a window or headless.
#include "app/Autopilot.h"
#include "app/CommandLine.h"
#include "app/ComponentReference.h"
#include "app/DataFolder.h"
#include "app/LevelCheck.h"
#include "app/SoundCues.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/host/Headless.h"
#include "engine/host/window/Window.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/Project.h"
#include "engine/store/SettingsStore.h"
#include "game/Shared/LevelInfo.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

// Decides the host: a window when one can be shown, headless otherwise (or a failure when
// a window was insisted on). Returns the exit code when the run cannot go on.
std::optional<int> ChooseHost(const Runner::PlayOptions& options, bool& window) {
    window = false;
    if (options.host == Runner::HostChoice::Headless) {
        return std::nullopt;
    }
    if (const std::optional<std::string> problem = Engine::DisplayProblem()) {
        if (options.host == Runner::HostChoice::Window) {
            std::fprintf(stderr, "runner: no usable display (%s)\n", problem->c_str());
            return Runner::ExitFailure;
        }
        std::fprintf(stderr, "runner: no usable display (%s): running headless\n",
                     problem->c_str());
        if (options.screenshot) {
            std::fprintf(stderr, "runner: --screenshot needs a window; no frame is saved\n");
            return Runner::ExitFailure;
        }
        return std::nullopt;
    }
    window = true;
    return std::nullopt;
}

int Play(const Runner::PlayOptions& o) {
    auto console = std::make_shared<Engine::ConsoleSink>();
    Engine::Log::AddSink(console);
    if (o.logFile) {
        auto file = std::make_shared<Engine::FileSink>(*o.logFile);
        if (!file->IsOpen()) {
            std::fprintf(stderr, "runner: cannot write the log file '%s'\n", o.logFile->c_str());
            return Runner::ExitFailure;
        }
        file->minLevel = Engine::LogLevel::Debug;
        Engine::Log::AddSink(file);
    }

    bool window = false;
    if (auto exit = ChooseHost(o, window)) {
        return *exit;
    }

    // The player's save belongs to the window; a headless run plays in a folder of its own
    // unless it is given one.
    std::optional<Runner::TemporaryDataFolder> scratch;
    Engine::RuntimeConfig config;
    config.contentDir = o.content;
    config.screen = o.screen;
    if (o.dataDir) {
        config.dataDir = *o.dataDir;
    } else if (window) {
        const auto player = Runner::PlayerDataFolder();
        if (!player) {
            std::fprintf(stderr, "runner: no data folder: set HOME or XDG_DATA_HOME, or give "
                                 "--data-dir\n");
            return Runner::ExitFailure;
        }
        config.dataDir = *player;
    } else {
        try {
            scratch.emplace();
        } catch (const std::filesystem::filesystem_error& e) {
            std::fprintf(stderr, "runner: %s\n", e.what());
            return Runner::ExitFailure;
        }
        config.dataDir = scratch->Path();
    }

    try {
        Engine::Project project = Engine::Project::Load(config.contentDir);
        if (auto error = Engine::ValidateBuildList(project)) {
            std::fprintf(stderr, "runner: bad content: %s\n", error->Describe().c_str());
            return Runner::ExitFailure;
        }
        std::unique_ptr<Engine::InputDevice> device;
        if (o.inputScript) {
            try {
                device = std::make_unique<Engine::ScriptedInput>(
                    Engine::InputScript::Load(*o.inputScript));
            } catch (const Engine::ContentException& e) {
                std::fprintf(stderr, "runner: bad input script: %s\n",
                             e.Error().Describe().c_str());
                return Runner::ExitFailure;
            }
        }
        const int frames = o.frames.value_or(window ? 0 : Runner::HeadlessDefaultFrames);
        if (!device && ((!window && !o.noAutopilot) || o.autopilot)) {
            device = std::make_unique<Runner::Autopilot>(frames == 0);
        }
        Engine::Runtime runtime(config);
        Runner::ConnectSoundCues();
        // One program per data folder. In a window the player can still play (the store
        // has said it will not save); headless, a run that cannot keep its results fails.
        if (const auto& holder = runtime.Store().HeldBy(); holder && !window) {
            std::fprintf(stderr,
                         "runner: the data folder %s is in use by another runner (process %ld); "
                         "give this one its own with --data-dir\n",
                         config.dataDir.string().c_str(), *holder);
            return Runner::ExitFailure;
        }
        if (device) {
            runtime.GetSystem<Engine::InputSystem>()->SetDevice(std::move(device));
        }
        if (window) {
            Engine::WindowOptions options;
            if (o.windowScript) {
                try {
                    options.script = Engine::WindowScript::Load(*o.windowScript);
                } catch (const Engine::ContentException& e) {
                    std::fprintf(stderr, "runner: bad window script: %s\n",
                                 e.Error().Describe().c_str());
                    return Runner::ExitFailure;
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
            options.frames = frames;
            options.windowInput = !o.inputScript && !o.autopilot;
            options.debugShapes = o.debugShapes;
            if (o.screenshot) {
                options.screenshot = *o.screenshot;
                options.screenshotFrame = o.screenshotFrame;
            }
            options.saveScene = o.saveScene;
            return Engine::RunWindow(runtime, options);
        }
        Engine::HeadlessOptions options;
        options.frames = frames;
        options.saveScene = o.saveScene;
        return Engine::RunHeadless(runtime, options);
    } catch (const Engine::ContentException& e) {
        std::fprintf(stderr, "runner: bad content: %s\n", e.Error().Describe().c_str());
        return Runner::ExitFailure;
    } catch (const std::exception& e) {
        // Not expected (every reader turns its problems into content errors), but a file
        // must never end the program with an abort.
        std::fprintf(stderr, "runner: %s\n", e.what());
        return Runner::ExitFailure;
    }
}

} // namespace

int main(int argc, char** argv) {
    Runner::PlayOptions options;
    if (const std::optional<int> exit = Runner::ParseCommandLine(argc, argv, options)) {
        return *exit;
    }
    if (options.check) {
        return Runner::RunCheck({options.content, options.checkLevel});
    }
    if (options.components) {
        return Runner::PrintComponentReference(
            options.content, options.componentsMarkdown ? Runner::ReferenceFormat::Markdown
                                                        : Runner::ReferenceFormat::Text);
    }
    return Play(options);
}
