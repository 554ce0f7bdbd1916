#include "engine/input/SimulatedInput.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

// A level's end state, as `runner play --save-scene` writes it, loads again and saves to
// the same text: every registered field of every bundled component survives the trip.
TEST(SavedLevel, LoadsBackAndSavesTheSame) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    Engine::SimulatedInput& finger = TestSupport::UseFinger(*rt);
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(3);
    finger.Press({540, 900});
    rt->RunFrames(20);
    finger.Move({700, 1200});
    rt->RunFrames(100); // running, stretched, past the first pose point
    ASSERT_EQ(rt->ActiveSceneName(), "Level1");

    const Engine::Json saved = Engine::SceneFiles::Save(rt->ActiveScene(), rt->GetProject());
    std::unique_ptr<Engine::Scene> again;
    try {
        again =
            Engine::SceneFiles::LoadText(rt->GetProject(), saved.dump(), "saved.json", "Level1", 1);
    } catch (const Engine::ContentException& e) {
        FAIL() << e.Error().Describe();
    }
    const Engine::Json savedAgain = Engine::SceneFiles::Save(*again, rt->GetProject());
    EXPECT_EQ(saved.dump(2), savedAgain.dump(2));
}

} // namespace
