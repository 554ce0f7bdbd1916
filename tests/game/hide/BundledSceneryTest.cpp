#include "engine/core/Transform.h"
#include "engine/plugins/PathFollower.h"
#include "engine/render/Renderer.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Level 1 as the game loads it: the camera carries the hide zone, the gate over the track
// is hideable scenery, and a wall of the obstacles swings to and fro along the track.
TEST(BundledSceneryTest, TheGateFadesWhenItStandsBetweenCameraAndCharacter) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(3);
    ASSERT_EQ(rt->ActiveSceneName(), "Level1");
    auto alpha = [&](const char* path) {
        return TestSupport::FindComponent<Engine::Renderer>(*rt, path)
            .SharedMaterial()
            ->MainColor()
            .a;
    };
    rt->RunFrames(60);
    EXPECT_EQ(alpha("Gate/Bar"), 1.0f); // the camera is far behind it
    // The character two metres past the gate: the camera behind it looks down through it.
    TestSupport::FindComponent<Engine::PathFollower>(*rt, "Character").SetDistance(52);
    rt->RunFrames(60);
    for (const char* part : {"Gate/Bar", "Gate/PostLeft", "Gate/PostRight"}) {
        EXPECT_NEAR(alpha(part), 0.3f, 0.02f) << part;
    }
    EXPECT_EQ(TestSupport::FindComponent<Engine::Renderer>(*rt, "Gate/Bar")
                  .SharedMaterial()
                  ->MainColor()
                  .r,
              0.35f);
}

TEST(BundledSceneryTest, AWallSwingsAlongTheTrack) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(3);
    auto& wall = TestSupport::FindObject(*rt, "Obstacles/LeftWall").GetTransform();
    const float startX = wall.Position().x;
    float lowest = 1e9f;
    float highest = -1e9f;
    for (int i = 0; i < 180; ++i) {
        rt->RunFrame();
        lowest = std::min(lowest, wall.Position().z);
        highest = std::max(highest, wall.Position().z);
        EXPECT_EQ(wall.Position().x, startX);
    }
    EXPECT_NEAR(lowest, 60.0f - 1.5f, 0.05f);
    EXPECT_NEAR(highest, 60.0f + 1.5f, 0.05f);
}

} // namespace
