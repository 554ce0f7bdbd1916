#include "engine/host/Headless.h"

#include "engine/core/Log.h"

#include "engine/host/SaveScene.h"
#include "engine/scene/Project.h"
#include "engine/scene/SceneFiles.h"
#include <string>

namespace Engine {

std::optional<ContentError> ValidateBuildList(const Project& project) {
    for (size_t i = 0; i < project.BuildList().size(); ++i) {
        const auto& entry = project.BuildList()[i];
        try {
            // Built and thrown away: no creation call runs, so nothing happens in the game.
            SceneFiles::Load(project, entry.file, entry.name, static_cast<int>(i));
        } catch (const ContentException& e) {
            return e.Error();
        }
    }
    return std::nullopt;
}

int RunHeadless(Runtime& runtime, const HeadlessOptions& options) {
    if (!runtime.LoadSceneNow(0)) {
        return 1;
    }
    LevelRestart restarts(options.restartLevel, options.restartFrames);
    for (int frame = 0; options.frames <= 0 || frame < options.frames; ++frame) {
        if (options.stopSignal != nullptr && *options.stopSignal != 0) {
            Log::Info("Stopped by signal " + std::to_string(*options.stopSignal) + " after " +
                      std::to_string(frame) + " frames");
            break;
        }
        restarts.ReplayDue(runtime);
        if (runtime.QuitRequested()) {
            break;
        }
        if (static_cast<size_t>(frame) < options.frameSeconds.size()) {
            runtime.RunFrame(options.frameSeconds[static_cast<size_t>(frame)]);
        } else {
            runtime.RunFrame();
        }
        if (runtime.LastContentError()) {
            runtime.Quit();
            return 1;
        }
    }
    runtime.Quit();
    if (options.saveScene && !SaveActiveScene(runtime, *options.saveScene)) {
        return 1;
    }
    return 0;
}

} // namespace Engine
