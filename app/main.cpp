// The runner program: plays the game from the bootstrap scene, in a window or headless.
#include "app/Autopilot.h"
#include "app/CommandLine.h"
#include "app/ComponentReference.h"
#include "app/ContentSchema.h"
#include "app/DataFolder.h"
#include "app/LevelCheck.h"
#include "app/RestartLevel.h"
#include "app/RunSummary.h"
#include "app/SoundCues.h"
#include "app/StopSignals.h"
#include "app/VerifyContent.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/host/BuildListCheck.h"
#include "engine/host/Headless.h"
#ifndef RUNNER_NO_WINDOW
#include "engine/host/window/Window.h"
#endif
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/JsonReader.h"
#include "engine/scene/Project.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/WholeFile.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Decides the host: a window when one can be shown, headless otherwise (or a failure when
// a window was insisted on). Returns the exit code when the run cannot go on.
std::optional<int> ChooseHost(const Runner::PlayOptions& options, bool& window) {
    window = false;
    if (options.host == Runner::HostChoice::Headless) {
        return std::nullopt;
    }
#ifdef RUNNER_NO_WINDOW
    // The build for Node: no display exists.
    const std::optional<std::string> problem = std::string("this build has no window");
    if (problem) {
#else
    if (const std::optional<std::string> problem = Engine::DisplayProblem()) {
#endif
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

// Writes the run's recording, if any frame ran. Returns the run's exit code, or a failure
// when the recording could not be written.
int WriteRecording(const Engine::InputSystem& input, const std::filesystem::path& file,
                   int exitCode) {
    const Engine::InputRecorder* recorder = input.Recording();
    if (recorder == nullptr || recorder->Frames() == 0) {
        return exitCode;
    }
    const std::string text = recorder->ScriptText();
    std::optional<std::string> problem;
    if (text.size() > Engine::JsonKinds::kInputScript.maxBytes) {
        problem = "the recording takes " + std::to_string(text.size()) +
                  " bytes, more than an input script may have (" +
                  std::to_string(Engine::JsonKinds::kInputScript.maxBytes) +
                  "), so it could not be replayed";
    } else {
        problem = Engine::WriteWholeFile(file, text);
    }
    if (problem) {
        std::fprintf(stderr, "runner: cannot write the recording '%s': %s\n", file.c_str(),
                     problem->c_str());
        return Runner::ExitFailure;
    }
    return exitCode;
}

int Play(const Runner::PlayOptions& o) {
    // The console is for what needs a look; the whole story is in --verbose or the log file.
    auto console = std::make_shared<Engine::ConsoleSink>();
    console->minLevel = o.verbose ? Engine::LogLevel::Debug : Engine::LogLevel::Warning;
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
    // Ctrl-C and SIGTERM end the run after the frame in progress, and it ends as at its last
    // frame (the player's coins and level saved), with the status that says it was stopped;
    // caught from here on, so one that comes while the content loads still leaves nothing
    // behind.
    const Runner::StopSignals signals;
    // Known before the run, not after it: a recording that cannot be kept is a run lost.
    if (o.record) {
        if (auto problem = Engine::CheckWritable(*o.record)) {
            std::fprintf(stderr, "runner: cannot write the recording '%s': %s\n", o.record->c_str(),
                         problem->c_str());
            return Runner::ExitFailure;
        }
    }

    // The player's save belongs to the window; a headless run plays in a folder of its own
    // unless it is given one.
    std::optional<Runner::TemporaryDataFolder> scratch;
    Engine::RuntimeConfig config;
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
        // Read once: checked here, then handed to the runtime that plays it.
        Engine::Project project = Engine::Project::Load(o.content);
        // The record made with the content (installed or built) is taken first; a fresh
        // folder of a tool run has no check of its own to recall, and none worth keeping.
        Engine::CheckRecords records;
        records.shipped = Engine::ShippedRecord(o.content);
        if (!scratch) {
            records.kept = config.dataDir / "content-check";
        }
        if (const auto errors = Engine::ValidateBuildList(project, records); !errors.empty()) {
            for (const Engine::ContentError& error : errors) {
                std::fprintf(stderr, "runner: bad content: %s\n", error.Describe().c_str());
            }
            return Runner::ExitFailure;
        }
        std::unique_ptr<Engine::InputDevice> device;
        std::vector<double> frameSeconds;
        std::vector<int> restartFrames;
        if (o.inputScript) {
            try {
                Engine::InputScript script = Engine::InputScript::Load(*o.inputScript);
                frameSeconds = std::move(script.frameSeconds);
                restartFrames = script.RestartFrames();
                device = std::make_unique<Engine::ScriptedInput>(std::move(script));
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
        Engine::Runtime runtime(config, std::move(project));
        Runner::ConnectSoundCues();
        Runner::CountRun();
        // One program per data folder. In a window the player can still play (the store
        // has said it will not save); headless, a run that cannot keep its results fails.
        if (const auto& holder = runtime.Store().HeldBy(); holder && !window) {
            std::fprintf(stderr,
                         "runner: the data folder %s is in use by another runner (process %ld); "
                         "give this one its own with --data-dir\n",
                         config.dataDir.string().c_str(), *holder);
            return Runner::ExitFailure;
        }
        auto* input = runtime.GetSystem<Engine::InputSystem>();
        if (device) {
            input->SetDevice(std::move(device));
        }
        if (o.record) {
            // A window's frames last as long as they really take, and a replayed window run's
            // as the script says; plain headless ones are what a headless replay makes again.
            input->StartRecording(window || !frameSeconds.empty(), frames);
        }
        const auto finish = [&](int exitCode) {
            std::printf(
                "%s\n",
                Runner::SummaryLine(Runner::CountedRun(), Engine::Time::FrameCount()).c_str());
            std::fflush(stdout);
            return o.record ? WriteRecording(*input, *o.record, exitCode) : exitCode;
        };
        // A run that a signal stopped says so, whatever else its end found.
        const auto stopped = [](int exitCode) {
            const int signal = Runner::StopSignals::Received();
            return signal != 0 ? Runner::StopSignals::ExitCode(signal) : exitCode;
        };
#ifndef RUNNER_NO_WINDOW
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
            options.restartLevel = Runner::RestartLevel;
            options.restartFrames = std::move(restartFrames);
            options.frames = frames;
            options.windowInput = !o.inputScript && !o.autopilot;
            options.debugShapes = o.debugShapes;
            options.watch = o.watch;
            if (o.screenshot) {
                options.screenshot = *o.screenshot;
                options.screenshotFrame = o.screenshotFrame;
            }
            options.saveScene = o.saveScene;
            options.frameSeconds = std::move(frameSeconds);
            options.stopSignal = &Runner::StopSignals::Received();
            return stopped(finish(Engine::RunWindow(runtime, options)));
        }
#endif
        Engine::HeadlessOptions options;
        options.frames = frames;
        options.saveScene = o.saveScene;
        options.frameSeconds = std::move(frameSeconds);
        options.restartLevel = Runner::RestartLevel;
        options.restartFrames = std::move(restartFrames);
        options.stopSignal = &Runner::StopSignals::Received();
        return stopped(finish(Engine::RunHeadless(runtime, options)));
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
        return Runner::RunCheck({options.content, options.checkLevel, options.checkMap});
    }
    if (options.verify) {
        return Runner::VerifyContent(options.content, options.verifyRecord);
    }
    if (options.components && options.componentsSchema) {
        return Runner::PrintContentSchema(options.content);
    }
    if (options.components) {
        return Runner::PrintComponentReference(
            options.content, options.componentsMarkdown ? Runner::ReferenceFormat::Markdown
                                                        : Runner::ReferenceFormat::Text);
    }
    return Play(options);
}
