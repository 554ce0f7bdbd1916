#include "game/Director/CameraFollower.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/SimulatedInput.h"
#include "engine/plugins/PathFollower.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/obstacles/ObstacleProject.h"
#include "tests/game/running/SceneFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

using Director::CameraFollower;
using Shared::LevelInfo;

// The character at the origin; the camera 6 up and 8 behind it, looking along +z.
std::string FollowScene(const std::string& settings) {
    return R"({"objects": [
  {"name": "Hub", "components": [{"type": "Shared.LevelInfo"}]},
  {"name": "Hero", "components": [{"type": "Shared.Player"}]},
  {"name": "Cam", "transform": {"position": [0, 6, -8]},
   "components": [{"type": "Director.CameraFollower")" +
           settings + R"(}]}
]})";
}

class CameraFollowerTest : public ::testing::Test {
protected:
    explicit CameraFollowerTest(const std::string& settings = "")
        : scene(FollowScene(settings), {1080, 1920}, ObstacleTests::kProject) {}
    void SetUp() override {
        ASSERT_TRUE(scene.loaded) << scene.Runtime().LastContentError()->Describe();
        scene.Runtime().RunFrame(); // the follower measures the offset
    }
    // One physics step of the follower alone (the step length is 0.02 s).
    void Step() { follower().OnPhysicsStep(); }
    CameraFollower& follower() { return scene.Get<CameraFollower>("Cam"); }
    Engine::Transform& cam() { return scene.Object("Cam").GetTransform(); }
    Engine::Transform& hero() { return scene.Object("Hero").GetTransform(); }

    RunningTests::SceneFixture scene;
};

void ExpectNear(glm::vec3 got, glm::vec3 want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(CameraFollowerTest, SnapsBeforeTheStartFollowsAfterSnapsOnRestartAndStopsAtTheFinish) {
    const glm::quat start = cam().Rotation();
    hero().SetPosition({1, 0, 5});
    Step();
    ExpectNear(cam().Position(), {1, 6, -3}, 1e-6f); // exactly at the offset
    EXPECT_EQ(cam().Rotation(), start);              // and not turned

    LevelInfo::LevelStart();
    hero().SetPosition({4, 0, 25});
    Step();
    // The default 0.99 lags: each stage covers (1 - 0.99) 0.02 = 0.0002 of the way.
    EXPECT_NEAR(cam().Position().z, -3 + 20 * (1 - 0.9998f * 0.9998f), 1e-4f);
    EXPECT_NE(cam().Rotation(), start); // turning towards the look point

    hero().SetPosition({2, 0, 30});
    scene.Object("Hub").GetComponent<LevelInfo>()->Restart();
    Step();
    ExpectNear(cam().Position(), {2, 6, 22}, 1e-5f);

    LevelInfo::LevelStart();
    LevelInfo::FinishReached();
    EXPECT_FALSE(follower().Enabled());
    const glm::vec3 stopped = cam().Position();
    hero().SetPosition({2, 0, 60});
    scene.Runtime().RunFrames(10);
    EXPECT_EQ(cam().Position(), stopped);
    LevelInfo::LevelStart(); // does not enable it again
    scene.Runtime().RunFrames(10);
    EXPECT_EQ(cam().Position(), stopped);
}

struct HalfEased : CameraFollowerTest {
    HalfEased()
        : CameraFollowerTest(
              R"(, "_positionSmooth": 0.5, "_shiftingSmooth": 0.5, "_rotationSpeed": 50)") {}
};

// a = b = (1 - 0.5) 0.02 = 0.01: the horizontal axes cover 1 - 0.99 * 0.99 = 0.0199 of the
// way in one step, the height only 0.01.
TEST_F(HalfEased, HeightEasesSlowerThanTheHorizontalAxes) {
    LevelInfo::LevelStart();
    hero().SetPosition({10, 10, 10});
    Step();
    ExpectNear(cam().Position(), {0.199f, 6.1f, -8 + 0.199f}, 1e-5f);
    // A turn of 50 * 0.02 = 1: the camera looks straight at the look point (at the
    // character's depth, ahead of where the camera was: (0, 6, 0) from the character).
    const glm::vec3 look = hero().Position() + glm::vec3(0, 6, 0);
    ExpectNear(cam().Forward(), glm::normalize(look - cam().Position()), 1e-5f);
}

struct Snapping : CameraFollowerTest {
    Snapping() : CameraFollowerTest(R"(, "_positionSmooth": -100, "_shiftingSmooth": 2)") {}
};
struct Frozen : CameraFollowerTest {
    Frozen() : CameraFollowerTest(R"(, "_positionSmooth": 2, "_shiftingSmooth": 2)") {}
};

TEST_F(Snapping, AFractionOfOneOrMoreSnapsAndANegativeOneHolds) {
    // a = 101 * 0.02 = 2.02, limited to 1: x and z snap; b = -1 * 0.02, limited to 0.
    LevelInfo::LevelStart();
    hero().SetPosition({3, 4, 5});
    Step();
    ExpectNear(cam().Position(), {3, 6, -3}, 1e-6f);
}

TEST_F(Frozen, SettingsAboveOneDoNotMoveTheCamera) {
    LevelInfo::LevelStart();
    hero().SetPosition({3, 4, 5});
    Step();
    ExpectNear(cam().Position(), {0, 6, -8}, 1e-6f);
}

TEST_F(CameraFollowerTest, ATurnedOrScaledTargetTurnsAndScalesTheOffset) {
    hero().SetLocal({0, 0, 0}, Engine::QuatFromEulerDegrees({0, 90, 0}), glm::vec3(2));
    Step();
    // (0, 6, -8) scaled by 2 and turned a quarter about y: -z becomes -x.
    ExpectNear(cam().Position(), {-16, 12, 0});
}

struct Stiff : CameraFollowerTest {
    Stiff()
        : CameraFollowerTest(
              R"(, "_positionSmooth": -100, "_shiftingSmooth": -100, "_rotationSpeed": 50)") {}
};

TEST_F(Stiff, StopFollowSettlesAtTheJointPlusTheOffsetAndKeepsLooking) {
    LevelInfo::LevelStart();
    hero().SetPosition({0, 0, 10});
    scene.Runtime().RunFrames(3);
    follower().StopFollow();
    EXPECT_EQ(scene.Runtime().ActiveScene().Find("CameraJoint"), nullptr); // a later frame
    scene.Runtime().RunFrames(2); // called between frames, the wait ends after the next one
    Engine::SceneObject* joint = scene.Runtime().ActiveScene().Find("CameraJoint");
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->Parent(), nullptr);
    ExpectNear(joint->GetTransform().Position(), {0, 0, 10});

    hero().SetPosition({2, 0, 30});
    scene.Runtime().RunFrames(10);
    ExpectNear(cam().Position(), {0, 6, 2}); // the joint plus (0, 6, -8)
    const glm::vec3 look = hero().Position() + glm::vec3(0, 6, 0);
    ExpectNear(cam().Forward(), glm::normalize(look - cam().Position()), 1e-4f);
}

// Stopped while the character is turned and scaled, the camera keeps the offset it had then
// (read in world axes from the joint), not the measured one read so: no swing.
TEST_F(Stiff, StopFollowKeepsTheOffsetTheCameraHasWhenItStops) {
    LevelInfo::LevelStart();
    hero().SetLocal({0, 0, 10}, Engine::QuatFromEulerDegrees({0, 90, 0}), {1, 0.5f, 0.25f});
    scene.Runtime().RunFrames(3);
    const glm::vec3 before = cam().Position() - hero().Position();
    ExpectNear(before, {-2, 3, 0}); // (0, 6, -8) scaled by (1, 0.5, 0.25), turned to -x
    follower().StopFollow();
    scene.Runtime().RunFrames(2);
    hero().SetLocal({0, 0, 30}, glm::quat(1, 0, 0, 0), glm::vec3(1));
    scene.Runtime().RunFrames(10);
    ExpectNear(cam().Position(), glm::vec3(0, 0, 10) + before);
}

// The bundled finale stops the camera before its finish: the character runs on alone, and
// the camera stays the distance behind the stop that it followed at.
TEST(BundledCameraStop, TheFinalesCameraStaysBehindWhereItStopped) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    Engine::SimulatedInput& finger = TestSupport::StartAtBundledLevel(*rt, "Level10");
    ASSERT_EQ(rt->ActiveSceneName(), "Level10");
    finger.Press({540, 960}); // starts the level
    rt->RunFrame();
    finger.Release();
    // The last stretch, past every obstacle.
    TestSupport::FindComponent<Engine::PathFollower>(*rt, "Character").SetDistance(228);
    const Engine::Transform& camera = TestSupport::FindObject(*rt, "Main Camera").GetTransform();
    const Engine::Transform& character = TestSupport::FindObject(*rt, "Character").GetTransform();
    rt->RunFrames(60); // the camera catches up
    const float following = character.Position().z - camera.Position().z;
    EXPECT_NEAR(following, 8, 1.5); // 8 behind, and a little lag
    bool finished = false;
    float farthest = 0;
    for (int i = 0; i < 600 && !finished; ++i) {
        rt->RunFrame();
        finished = rt.log->Contains("Finish reached");
        if (const Engine::SceneObject* joint = rt->ActiveScene().Find("CameraJoint")) {
            farthest = std::max(farthest, joint->GetTransform().Position().z - camera.Position().z);
        }
    }
    ASSERT_TRUE(finished);
    ASSERT_NE(rt->ActiveScene().Find("CameraJoint"), nullptr) << "the camera never stopped";
    EXPECT_NEAR(farthest, following, 1);
    EXPECT_GT(character.Position().z - camera.Position().z, following + 5); // left behind
}

} // namespace
