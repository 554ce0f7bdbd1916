#include "game/Game/LevelLoader.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "game/Shared/LevelInfo.h"

#include <fmt/format.h>

namespace Game {

ENGINE_REGISTER_COMPONENT(LevelLoader, "Game.LevelLoader")

void LevelLoader::Reflect(Engine::Fields<LevelLoader>& f) {
    f.Field("firstLevelScene", &LevelLoader::firstLevelScene);
    f.Field("_tutorialSceneCount", &LevelLoader::_tutorialSceneCount);
}

LevelLoader::Choice LevelLoader::ChooseScene(int sceneCount, int first, int tutorial, int levelId) {
    const int levels = sceneCount - first;
    if (levels <= 0 || first < 1) {
        return {-1, false};
    }
    // 32-bit signed arithmetic throughout; rem truncates toward zero as C++'s % does.
    const int k = levelId - 1;
    int index;
    if (k < levels) {
        index = first + (k % levels);
    } else {
        const int looping = levels - tutorial;
        if (looping <= 0) {
            return {sceneCount - 1, false};
        }
        index = first + tutorial + ((k - levels) % looping);
    }
    if (index < first || index >= sceneCount) {
        // Only a level id below 1 gets here: it has no scene, so play the first level.
        return {first, false};
    }
    return {index, true};
}

void LevelLoader::OnCreate() {
    Engine::Runtime::Current().MarkSurvivesLoads(GetSceneObject());
    Shared::LevelInfo::RestartEvent.Subscribe<&LevelLoader::Restart>(this);
    Shared::LevelInfo::NextLevelEvent.Subscribe<&LevelLoader::LoadScene>(this);
}

void LevelLoader::OnDestroy() {
    // Lives for the whole process in the game; leaving the lists clean matters only when
    // the process ends or a test tears the runtime down.
    Shared::LevelInfo::RestartEvent.Unsubscribe<&LevelLoader::Restart>(this);
    Shared::LevelInfo::NextLevelEvent.Unsubscribe<&LevelLoader::LoadScene>(this);
}

void LevelLoader::OnFirstFrame() {
    Engine::Time::SetTargetFrameRate(60);
    if (Engine::Runtime::Current().ActiveSceneIndex() == 0) {
        LoadScene();
    }
}

void LevelLoader::LoadScene() {
    auto& runtime = Engine::Runtime::Current();
    const int levelId = Shared::LevelInfo::LevelId();
    const Choice choice =
        ChooseScene(runtime.BuildListSize(), firstLevelScene, _tutorialSceneCount, levelId);
    if (!choice.ok) {
        if (choice.index < 0) {
            Engine::Log::Error(fmt::format("LevelLoader: no level scene to load: firstLevelScene = "
                                           "{} with {} scenes in the build list",
                                           firstLevelScene, runtime.BuildListSize()),
                               &GetSceneObject());
            return;
        }
        Engine::Log::Error(
            fmt::format("LevelLoader: level id {} has no scene (firstLevelScene = {}, "
                        "_tutorialSceneCount = {}, {} scenes in the build list leave no looping "
                        "level); loading scene {}",
                        levelId, firstLevelScene, _tutorialSceneCount, runtime.BuildListSize(),
                        choice.index),
            &GetSceneObject());
    }
    runtime.LoadScene(choice.index);
}

void LevelLoader::Restart() {
    auto& runtime = Engine::Runtime::Current();
    runtime.LoadScene(runtime.ActiveSceneName());
}

} // namespace Game
