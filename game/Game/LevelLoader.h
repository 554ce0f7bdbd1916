#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

namespace Game {

// Chooses and loads the level scene for the persisted level id. Lives in the bootstrap
// scene and survives every load; past the last level scene, play loops over the levels
// after the tutorial ones.
class LevelLoader : public Engine::Component {
public:
    int firstLevelScene = 1;
    int _tutorialSceneCount = 0;

    enum class Problem {
        None,
        NoLevelScenes,     // firstLevelScene leaves no level scene in the build list
        IdBelowOne,        // a hand-edited store, or NextLevel past the largest id: the first level
        NoLoopingScene,    // past the last level with no looping scene; replays the last one
        NegativeTutorials, // _tutorialSceneCount below 0 counts as 0
    };
    struct Choice {
        int index = -1;                  // build index to load; -1 loads nothing
        Problem problem = Problem::None; // what the index stands in for, when not None
    };
    // The scene for `levelId` with a build list of `sceneCount` scenes.
    static Choice ChooseScene(int sceneCount, int firstLevelScene, int tutorialSceneCount,
                              int levelId);

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<LevelLoader>& f);

private:
    void LoadScene();
    void Restart();
};

} // namespace Game
