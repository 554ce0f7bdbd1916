#include "game/Running/MoveForward.h"
#include "engine/plugins/PathFollower.h"
#include "game/Running/ISpeedModifier.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/running/SceneFixture.h"

#include <gtest/gtest.h>

namespace {

using Running::MoveForward;
using Shared::LevelInfo;

struct ComponentModifier : Engine::Component, Running::ISpeedModifier {
    float coefficient = 1;
    float GetSpeedCoeficient() const override { return coefficient; }
};
struct PlainModifier : Running::ISpeedModifier {
    explicit PlainModifier(float c) : coefficient(c) {}
    float coefficient;
    float GetSpeedCoeficient() const override { return coefficient; }
};

constexpr const char* kScene = R"({"objects": [
  {"name": "Hub", "components": [{"type": "Shared.LevelInfo"}]},
  {"name": "Runner", "components": [
    {"type": "PathFollower", "_points": [[0, 0, 0], [0, 0, 1000]], "_followSpeed": 5},
    {"type": "Running.MoveForward", "_follower": "Runner"}
  ]}
]})";

class MoveForwardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.loaded);
        scene.Runtime().RunFrame(); // first frames: the mover subscribes to the hub
    }
    // One physics step of the mover alone; returns how far the follower went.
    float Step() {
        const float before = follower().Distance();
        mover().OnPhysicsStep();
        return follower().Distance() - before;
    }
    MoveForward& mover() { return scene.Get<MoveForward>("Runner"); }
    Engine::PathFollower& follower() { return scene.Get<Engine::PathFollower>("Runner"); }

    RunningTests::SceneFixture scene{kScene};
};

TEST_F(MoveForwardTest, AdvancesBySpeedTimesModifiersTimesTheStep) {
    EXPECT_FLOAT_EQ(Step(), 0.0f); // idle until the level starts
    LevelInfo::LevelStart();
    EXPECT_NEAR(Step(), 0.1f, 1e-5f); // 5 units/s over 0.02 s
    EXPECT_EQ(mover().Speed(), 5.0f);

    PlainModifier half(0.5f);
    mover().ApplySpeedModifier(half);
    EXPECT_NEAR(Step(), 0.05f, 1e-5f);
    mover().ApplySpeedModifier(half); // twice: multiplied in twice
    EXPECT_NEAR(Step(), 0.025f, 1e-5f);
    mover().RemoveSpeedModifier(half); // one removal takes away one registration
    EXPECT_NEAR(Step(), 0.05f, 1e-5f);

    PlainModifier never(0.0f);
    mover().RemoveSpeedModifier(never);
    EXPECT_NEAR(Step(), 0.05f, 1e-5f);

    // A changed coefficient or follow speed counts from the next step.
    half.coefficient = 2.0f;
    follower().SetFollowSpeed(10.0f);
    EXPECT_NEAR(Step(), 0.4f, 1e-5f);
    mover().RemoveSpeedModifier(half);
    EXPECT_NEAR(Step(), 0.2f, 1e-5f);
}

TEST_F(MoveForwardTest, StartAndStopFollowTheHubAndRepeatsChangeNothing) {
    LevelInfo::LevelFailed(); // before the start: nothing to stop
    EXPECT_FLOAT_EQ(Step(), 0.0f);
    LevelInfo::LevelStart();
    LevelInfo::LevelStart(); // a second start does not add a second move
    EXPECT_NEAR(Step(), 0.1f, 1e-5f);
    LevelInfo::FinishReached();
    EXPECT_FALSE(mover().IsMoving());
    ComponentModifier* boost =
        scene.Runtime().CreateObject("boost").AddComponent<ComponentModifier>();
    boost->coefficient = 100;
    mover().ApplySpeedModifier(*boost); // no effect while idle
    EXPECT_FLOAT_EQ(Step(), 0.0f);
    LevelInfo::LevelStart(); // modifiers survive a stop
    EXPECT_NEAR(Step(), 10.0f, 1e-3f);
}

TEST_F(MoveForwardTest, RunsInThePhysicsLoopAndSkipsDestroyedModifiers) {
    ComponentModifier* slow =
        scene.Runtime().CreateObject("slow").AddComponent<ComponentModifier>();
    slow->coefficient = 0.5f;
    mover().ApplySpeedModifier(*slow);
    LevelInfo::LevelStart();
    // 30 frames of 1/60 s are 25 physics steps of 0.02 s: 25 * 0.05.
    scene.Runtime().RunFrames(30);
    EXPECT_NEAR(follower().Distance(), 1.25f, 1e-3f);
    scene.Runtime().Destroy(slow->GetSceneObject());
    scene.Runtime().RunFrame();
    EXPECT_NEAR(Step(), 0.1f, 1e-5f);
}

} // namespace
