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

    struct Choice {
        int index = -1; // build index to load; -1 loads nothing
        bool ok = true; // false when the settings leave no valid choice (index is a fallback)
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
