/*
 * Checks which Environment is in force as objects are switched off, how the ground colour's alpha
 * is filled in, and that a fog without depth is refused.
 */
#include "engine/render/Environment.h"
#include "tests/engine/ui/SceneText.h"

#include <gtest/gtest.h>

namespace {

using Engine::Environment;

TEST(Environment, TheOneEnabledLastIsInForceAndTheFogMustEndBeyondItsStart) {
    {
        TestSupport::SceneText scene(R"({"objects": [
      {"name": "Day", "components": [{"type": "Environment"}]},
      {"name": "Dusk", "components": [{"type": "Environment", "_horizon": "#FFB090",
        "_ground": [0.4, 0.3, 0.5], "_fogStart": 10, "_fogEnd": 90}]}]})");
        ASSERT_TRUE(scene.loaded);
        const Environment* dusk = &scene.Get<Environment>("Dusk");
        // Both are enabled, and Dusk comes second in the scene. Switching it off hands over to
        // Day, and switching Day off leaves none.
        EXPECT_EQ(Environment::Current(), dusk);
        EXPECT_FLOAT_EQ(dusk->FogEnd(), 90);
        // _ground has only three numbers, so its alpha becomes 1.
        EXPECT_FLOAT_EQ(dusk->Ground().a, 1);
        EXPECT_FLOAT_EQ(scene.Get<Environment>("Day").Ground().a, 0); // no ground unless given
        scene.Find("Dusk").SetActive(false);
        EXPECT_EQ(Environment::Current(), &scene.Get<Environment>("Day"));
        scene.Find("Day").SetActive(false);
        EXPECT_EQ(Environment::Current(), nullptr);
    }

    TestSupport::SceneText bad(R"({"objects": [{"name": "Fog",
      "components": [{"type": "Environment", "_fogStart": 50, "_fogEnd": 50}]}]})");
    // Equal values are refused too, not just an end before the start.
    EXPECT_FALSE(bad.loaded);
}

} // namespace
