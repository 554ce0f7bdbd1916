#include "game/Game/LevelLoader.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "game/Shared/LevelInfo.h"

#include <fmt/format.h>

namespace Game {

ENGINE_REGISTER_COMPONENT(LevelLoader, "Game.LevelLoader",
                          "In the bootstrap scene: loads the level scene for the saved level id.")

void LevelLoader::Reflect(Engine::Fields<LevelLoader>& f) {
    f.Field("firstLevelScene", &LevelLoader::firstLevelScene);
    // No more tutorial levels than the build list can hold.
    f.Field("_tutorialSceneCount", &LevelLoader::_tutorialSceneCount).Range(0, 1000);
}

LevelLoader::Choice LevelLoader::ChooseScene(int sceneCount, int first, int tutorial, int levelId) {
    // The guards come before any arithmetic, so no step below can overflow: 32-bit signed
    // arithmetic throughout, and rem truncates toward zero as C++'s % does.
    if (first < 1 || first >= sceneCount) {
        return {-1, Problem::NoLevelScenes};
    }
    if (levelId < 1) {
        return {first, Problem::IdBelowOne};
    }
    const int levels = sceneCount - first;
    const int k = levelId - 1;
    if (k < levels) {
        return {first + (k % levels), Problem::None};
    }
    Problem problem = Problem::None;
    if (tutorial < 0) {
        problem = Problem::NegativeTutorials;
        tutorial = 0;
    }
    const int looping = levels - tutorial;
    if (looping <= 0) {
        return {sceneCount - 1, Problem::NoLoopingScene};
    }
    return {first + tutorial + ((k - levels) % looping), problem};
}

namespace {
// The one loader that loads levels. Each further one would load every level again and take
// every other's events in turn (a thousand loaders made a million loads), so they only say
// once that they are there.
LevelLoader* active = nullptr;
bool extraReported = false;
} // namespace

void LevelLoader::OnCreate() {
    if (active != nullptr) {
        if (!extraReported) {
            extraReported = true;
            Engine::Log::Error("LevelLoader: there is one already (on '" +
                                   active->GetSceneObject().Name() +
                                   "'); this one and any further ones load nothing",
                               &GetSceneObject());
        }
        return;
    }
    active = this;
    extraReported = false;
    Engine::Runtime::Current().MarkSurvivesLoads(GetSceneObject());
    Shared::LevelInfo::RestartEvent.Subscribe<&LevelLoader::Restart>(this);
    Shared::LevelInfo::NextLevelEvent.Subscribe<&LevelLoader::LoadScene>(this);
}

void LevelLoader::OnDestroy() {
    if (active != this) {
        return;
    }
    active = nullptr;
    // Lives for the whole process in the game; leaving the lists clean matters only when
    // the process ends or a test tears the runtime down.
    Shared::LevelInfo::RestartEvent.Unsubscribe<&LevelLoader::Restart>(this);
    Shared::LevelInfo::NextLevelEvent.Unsubscribe<&LevelLoader::LoadScene>(this);
}

void LevelLoader::OnFirstFrame() {
    if (active != this) {
        return;
    }
    Engine::Time::SetTargetFrameRate(60);
    if (Engine::Runtime::Current().ActiveSceneIndex() == 0) {
        LoadScene();
    }
}

void LevelLoader::LoadScene() {
    auto& runtime = Engine::Runtime::Current();
    const int levelId = Shared::LevelInfo::LevelId();
    const int count = runtime.BuildListSize();
    const Choice choice = ChooseScene(count, firstLevelScene, _tutorialSceneCount, levelId);
    switch (choice.problem) {
    case Problem::None:
        break;
    case Problem::NoLevelScenes:
        Engine::Log::Error(fmt::format("LevelLoader: no level scene to load: firstLevelScene = "
                                       "{} with {} scenes in the build list",
                                       firstLevelScene, count),
                           &GetSceneObject());
        return;
    case Problem::IdBelowOne:
        Engine::Log::Error(fmt::format("LevelLoader: level id {} is below 1 and has no scene; "
                                       "loading the first level scene {}",
                                       levelId, choice.index),
                           &GetSceneObject());
        break;
    case Problem::NoLoopingScene:
        Engine::Log::Error(
            fmt::format("LevelLoader: level id {} has no scene (firstLevelScene = {}, "
                        "_tutorialSceneCount = {}, {} scenes in the build list leave no looping "
                        "level); loading scene {}",
                        levelId, firstLevelScene, _tutorialSceneCount, count, choice.index),
            &GetSceneObject());
        break;
    case Problem::NegativeTutorials:
        Engine::Log::Error(fmt::format("LevelLoader: _tutorialSceneCount = {} is below 0 and "
                                       "counts as 0; loading scene {} for level id {}",
                                       _tutorialSceneCount, choice.index, levelId),
                           &GetSceneObject());
        break;
    }
    runtime.LoadScene(choice.index);
}

void LevelLoader::Restart() {
    auto& runtime = Engine::Runtime::Current();
    runtime.LoadScene(runtime.ActiveSceneName());
}

} // namespace Game
