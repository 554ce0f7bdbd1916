#include "game/Running/Jump.h"
#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/running/SceneFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Running::Jump;

// A jumper standing on a ground box whose top is at y = 0, and a second one above a hole.
constexpr const char* kScene = R"({"objects": [
  {"name": "Hub", "components": [{"type": "Shared.LevelInfo"}]},
  {"name": "Ground", "layer": "Ground", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "_size": [10, 1, 10]}]},
  {"name": "Shelf", "layer": "Wall", "transform": {"position": [0, 0.6, 0]},
   "components": [{"type": "BoxCollider", "_size": [10, 0.2, 10]}]},
  {"name": "Jumper", "components": [
    {"type": "Animator", "_bools": [{"name": "Jump", "value": false}]},
    {"type": "Running.Jump", "_characterTrans": "Jumper", "_castMask": ["Ground"],
     "_characterAnimator": "Jumper"}
  ]},
  {"name": "Faller", "transform": {"position": [50, 0, 0]}, "components": [
    {"type": "Running.Jump", "_characterTrans": "Faller", "_castMask": ["Ground"]}
  ]},
  {"name": "Blind", "components": [
    {"type": "Running.Jump", "_characterTrans": "Blind"}
  ]}
]})";

class JumpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.loaded); }
    Jump& jumper(const std::string& name = "Jumper") { return scene.Get<Jump>(name); }
    float Y(const std::string& name = "Jumper") {
        return scene.Object(name).GetTransform().Position().y;
    }
    bool Flag() { return scene.Get<Engine::Animator>("Jumper").GetBool("Jump"); }

    RunningTests::SceneFixture scene{kScene};
};

TEST_F(JumpTest, RisesFallsAndLandsOnTheGroundTheCastFinds) {
    Jump& j = jumper();
    j.StartJump();
    EXPECT_FALSE(j.IsLanded());
    EXPECT_TRUE(Flag());
    EXPECT_TRUE(scene.Log().Contains("Jump vert speed 1"));
    EXPECT_TRUE(scene.Log().Contains("Jump"));

    // Speed 1 and gravity -5: up for 0.2 s (ten steps) to about 0.1. No cast while the
    // updated speed is 0 or more; the first step with a speed below 0 finds the ground,
    // which is within the cast's reach below the feet, and lands.
    float top = 0;
    int steps = 0;
    while (!j.IsLanded() && steps < 20) {
        j.OnPhysicsStep();
        ++steps;
        top = std::max(top, Y());
        if (!j.IsLanded()) {
            EXPECT_GE(j.VerticalSpeed(), 0.0f) << "airborne with a falling speed, step " << steps;
        }
    }
    EXPECT_LT(j.VerticalSpeed(), 0.0f);
    EXPECT_GE(steps, 10); // 10 or 11, as the 32-bit sums of the speed round
    EXPECT_LE(steps, 11);
    EXPECT_NEAR(top, 0.1f, 0.011f);
    EXPECT_TRUE(j.IsLanded());
    EXPECT_NEAR(Y(), 0.0f, 2e-3f);
    EXPECT_FALSE(Flag());
    EXPECT_TRUE(scene.Log().Contains("Jump stop"));
    EXPECT_LT(scene.Log().IndexOf("Jump"), scene.Log().IndexOf("Jump stop"));
}

TEST_F(JumpTest, AHighJumpLandsBackOnTheGroundThroughTheMaskedShelf) {
    Jump& j = jumper();
    j.StartJump(4.0f); // 1.6 up: past the shelf, which is not ground
    int steps = 0;
    while (!j.IsLanded() && steps < 200) {
        j.OnPhysicsStep();
        ++steps;
    }
    ASSERT_TRUE(j.IsLanded());
    EXPECT_GT(steps, 40);
    EXPECT_NEAR(Y(), 0.0f, 2e-3f);
}

TEST_F(JumpTest, RequestsInTheAirAreIgnored) {
    Jump& j = jumper();
    j.StartJump(3.0f);
    j.OnPhysicsStep();
    const float speed = j.VerticalSpeed();
    const auto lines = scene.Log().entries.size();
    j.StartJump(10.0f);
    EXPECT_EQ(j.VerticalSpeed(), speed);
    EXPECT_EQ(scene.Log().entries.size(), lines);
}

TEST_F(JumpTest, ZeroStartSpeedCastsAtOnceAndLandsInTheFirstStep) {
    Jump& j = jumper();
    j.StartJump(0.0f);
    EXPECT_TRUE(scene.Log().Contains("Jump vert speed 0"));
    j.OnPhysicsStep();
    EXPECT_TRUE(j.IsLanded());
    EXPECT_NEAR(Y(), 0.0f, 2e-3f);
    EXPECT_NEAR(j.VerticalSpeed(), -0.1f, 1e-6f); // not reset on landing
    EXPECT_EQ(j.DownRay().origin, glm::vec3(0, 0.5f, 0));
    EXPECT_EQ(j.DownRay().direction, glm::vec3(0, -1, 0));
}

// The cast reaches one step's fall (at the updated speed) beyond half a unit: starting at
// -5, the first step moves down 0.1 and casts 0.5 + 5.1 * 0.02 = 0.602 from 0.5 above the
// feet, so the 0.2 sphere meets ground up to 0.402 below where the object stood.
TEST_F(JumpTest, TheCastReachesOneStepsFallBeyondHalfAUnit) {
    struct Case {
        float height;
        bool lands;
    };
    // The landing case first: the same jumper is on the ground again for the second.
    for (const Case c : {Case{0.38f, true}, Case{0.42f, false}}) {
        SCOPED_TRACE(c.height);
        ASSERT_TRUE(jumper().IsLanded());
        scene.Object("Jumper").GetTransform().SetPosition({0, c.height, 0});
        jumper().StartJump(-5.0f);
        jumper().OnPhysicsStep();
        EXPECT_EQ(jumper().IsLanded(), c.lands);
        EXPECT_NEAR(Y(), c.lands ? 0.0f : c.height - 0.1f, 2e-3f);
    }
}

TEST_F(JumpTest, WithoutGroundOrMaskTheFallNeverEnds) {
    for (const char* name : {"Faller", "Blind"}) {
        SCOPED_TRACE(name);
        Jump& j = jumper(name);
        j.StartJump();
        for (int i = 0; i < 300; ++i) {
            j.OnPhysicsStep();
        }
        EXPECT_FALSE(j.IsLanded());
        EXPECT_LT(Y(name), -50.0f); // faster and faster
        const float speed = j.VerticalSpeed();
        j.StartJump();
        EXPECT_EQ(j.VerticalSpeed(), speed);
    }
}

TEST_F(JumpTest, TiltedObjectsRiseAlongTheirOwnUp) {
    Engine::Transform& t = scene.Object("Jumper").GetTransform();
    t.SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))); // up is now -x
    jumper().StartJump(2.0f);
    jumper().OnPhysicsStep();
    EXPECT_NEAR(t.Position().x, -0.04f, 1e-5f);
    EXPECT_NEAR(t.Position().y, 0.0f, 1e-5f);
}

TEST(JumpLogTest, SpeedIsLoggedInPlainDecimals) {
    struct Case {
        float speed;
        const char* line;
    };
    const Case cases[] = {
        {1.0f, "Jump vert speed 1"},        {2.5f, "Jump vert speed 2.5"},
        {0.1f, "Jump vert speed 0.1"},      {-3.0f, "Jump vert speed -3"},
        {1e-5f, "Jump vert speed 0.00001"}, {12345678.0f, "Jump vert speed 12345678"}};
    for (const Case& c : cases) {
        TestSupport::TestRuntime rt;
        auto* j = rt->CreateObject("j").AddComponent<Jump>();
        j->StartJump(c.speed);
        EXPECT_TRUE(rt.log->Contains(c.line)) << c.line;
    }
}

} // namespace
