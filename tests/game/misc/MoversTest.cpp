#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "tests/game/running/SceneFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "Default", "transform": {"position": [3, 0, 5]},
   "components": [{"type": "Misc.LeftRightMovement"}]},
  {"name": "Tall", "transform": {"position": [0, 1, 0]},
   "components": [{"type": "Misc.LeftRightMovement", "_direction": [0, 2, 0], "_period": 2}]},
  {"name": "Still", "transform": {"position": [1, 2, 3]},
   "components": [{"type": "Misc.LeftRightMovement", "_direction": [0, 0, 0]}]},
  {"name": "NoPeriod", "transform": {"position": [-4, 0, 0]},
   "components": [{"type": "Misc.LeftRightMovement", "_period": 0}]},
  {"name": "Spinner", "components": [{"type": "Misc.Rotor", "_speed": [0, 90, 0]}]},
  {"name": "Tilted", "transform": {"rotation": [0, 0, 90]},
   "components": [{"type": "Misc.Rotor", "_speed": [0, 90, 0]}]},
  {"name": "Idle", "transform": {"rotation": [10, 20, 30]},
   "components": [{"type": "Misc.Rotor"}]}
]})";

void ExpectNear(glm::vec3 actual, glm::vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class MoversTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.loaded); }
    glm::vec3 At(const char* name) { return scene.Object(name).GetTransform().Position(); }
    RunningTests::SceneFixture scene{kScene};
};

TEST_F(MoversTest, SwingsThroughTheCheckpointsOfItsCycle) {
    // Frames of one physics step each, so the step count is the frame count.
    Engine::Time::SetTargetFrameRate(50);
    struct Checkpoint {
        int steps;
        glm::vec3 defaults; // period 1, direction (1, 0, 0), from (3, 0, 5)
    };
    const Checkpoint table[] = {
        {25, {4, 0, 5}}, {50, {3, 0, 5}}, {75, {2, 0, 5}}, {100, {3, 0, 5}}, {125, {4, 0, 5}}};
    int done = 0;
    for (const Checkpoint& c : table) {
        scene.Runtime().RunFrames(c.steps - done);
        done = c.steps;
        ExpectNear(At("Default"), c.defaults, "defaults");
        // Period 2 and direction (0, 2, 0): the same phases at twice the steps.
        if (c.steps == 50) {
            ExpectNear(At("Tall"), {0, 3, 0}, "tall at a quarter cycle");
        }
        if (c.steps == 100) {
            ExpectNear(At("Tall"), {0, 1, 0}, "tall at half a cycle");
        }
    }
    scene.Runtime().RunFrames(25); // 150 steps: three quarters of Tall's cycle
    ExpectNear(At("Tall"), {0, -1, 0}, "tall at three quarters");
}

TEST_F(MoversTest, ZeroDirectionAndZeroPeriodHoldTheStartAgainstOtherMovement) {
    scene.Runtime().RunFrame();
    scene.Object("Still").GetTransform().SetPosition({9, 9, 9});
    scene.Object("NoPeriod").GetTransform().SetPosition({9, 9, 9});
    scene.Runtime().RunFrames(120);
    ExpectNear(At("Still"), {1, 2, 3}, "zero direction");
    ExpectNear(At("NoPeriod"), {-4, 0, 0}, "zero period");
    EXPECT_EQ(scene.LogCount("LeftRightMovement: _period is 0; the object stays at its start "
                             "position"),
              1);
}

TEST_F(MoversTest, RotorTurnsAboutItsOwnAxesIndependentOfTheFrameRate) {
    // One second at 60 frames per second: a quarter turn about y, so forward becomes +x.
    scene.Runtime().RunFrames(60);
    ExpectNear(scene.Object("Spinner").GetTransform().Forward(), {1, 0, 0}, "60 fps");
    // Another second at 20 frames per second: half a turn in all.
    Engine::Time::SetTargetFrameRate(20);
    scene.Runtime().RunFrames(20);
    ExpectNear(scene.Object("Spinner").GetTransform().Forward(), {0, 0, -1}, "20 fps");

    // The turn is about the object's own y, which the tilt has laid along world -x: that
    // axis stays put while forward sweeps around it.
    const Engine::Transform& tilted = scene.Object("Tilted").GetTransform();
    ExpectNear(tilted.Up(), {-1, 0, 0}, "own up");
    ExpectNear(tilted.Forward(), {0, 0, -1}, "own forward after a half turn");

    // The default speed leaves the rotation exactly as it was.
    const glm::quat idle = scene.Object("Idle").GetTransform().LocalRotation();
    scene.Runtime().RunFrames(10);
    EXPECT_EQ(scene.Object("Idle").GetTransform().LocalRotation(), idle);
}

} // namespace
