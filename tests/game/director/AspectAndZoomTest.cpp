#include "engine/core/Transform.h"
#include "game/Director/Zoom.h"
#include "game/Orvel.Director/AspectAdjustment.h"
#include "tests/game/obstacles/ObstacleProject.h"
#include "tests/game/running/SceneFixture.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// A camera looking along +z at `camera`, framed against a target at `target`, wider screens
// moving it by 2, narrower ones by 3.
std::string AspectScene(const std::string& camera, const std::string& target,
                        const std::string& reference) {
    return R"({"objects": [
  {"name": "Target", "transform": {"position": )" +
           target + R"(}},
  {"name": "Cam", "tag": "MainCamera", "transform": {"position": )" +
           camera + R"(},
   "components": [{"type": "Camera"},
     {"type": "Orvel.Director.AspectAdjustment", "_targetTransform": "Target",
      "_defaultAspect": )" +
           reference + R"(, "_positiveEffect": 2, "_negativeEffect": 3}]}
]})";
}

TEST(AspectAdjustmentTest, MovesAlongItsForwardAxisByTheArcsineOfTheShapeDifference) {
    struct Case {
        glm::ivec2 screen;
        const char* camera;
        const char* target;
        float y, z; // where the camera ends up
    };
    // m = 10 (camera (0, 6, -8), target at the origin).
    const float narrow = -8 + 10 * (std::asin(0.5f * 16 / 9 - 1) * 3);
    const float wide = -8 + 10 * (std::asin(0.75f * 16 / 9 - 1) * 2);
    // The target at (0, 0, 4): the difference (0, 6, -12) taken into its frame as a point is
    // (0, 6, -16), so m = sqrt(292), not the plain distance.
    const float offset = -8 + std::sqrt(292.0f) * (std::asin(0.75f * 16 / 9 - 1) * 2);
    const Case cases[] = {
        {{1080, 1920}, "[0, 6, -8]", "[0, 0, 0]", 6, -8},     // the reference shape: k = 0
        {{1080, 2160}, "[0, 6, -8]", "[0, 0, 0]", 6, narrow}, // 9:18, k = -0.1113
        {{1536, 2048}, "[0, 6, -8]", "[0, 0, 0]", 6, wide},   // 3:4, k = 0.3398
        {{1536, 2048}, "[0, 6, -8]", "[0, 0, 4]", 6, offset},
        {{1536, 2048}, "[0, 0, 0]", "[0, 0, 0]", 0, 0}, // m = 0: no move, whatever the shape
    };
    EXPECT_NEAR(std::asin(0.5f * 16 / 9 - 1), -0.1113f, 1e-4f);
    for (const Case& c : cases) {
        RunningTests::SceneFixture s(AspectScene(c.camera, c.target, "[9, 16]"), c.screen,
                                     ObstacleTests::kProject);
        ASSERT_TRUE(s.loaded) << s.Runtime().LastContentError()->Describe();
        s.Runtime().RunFrame();
        const glm::vec3 p = s.Object("Cam").GetTransform().Position();
        EXPECT_NEAR(p.z, c.z, 1e-4f) << c.screen.x << "x" << c.screen.y << " " << c.target;
        EXPECT_FLOAT_EQ(p.y, c.y); // along its own forward axis only
        s.Runtime().RunFrames(5);  // once only
        EXPECT_NEAR(s.Object("Cam").GetTransform().Position().z, c.z, 1e-4f);
    }
}

TEST(AspectAdjustmentTest, AnUndefinedArcsineIsReportedAndTheObjectStays) {
    struct Case {
        glm::ivec2 screen;
        const char* reference;
    };
    // More than twice as wide as the reference; a reference of no width.
    for (const Case& c : {Case{{3240, 1920}, "[9, 16]"}, Case{{1080, 1920}, "[0, 16]"}}) {
        RunningTests::SceneFixture s(AspectScene("[0, 6, -8]", "[0, 0, 0]", c.reference), c.screen,
                                     ObstacleTests::kProject);
        ASSERT_TRUE(s.loaded);
        s.Runtime().RunFrame();
        EXPECT_EQ(s.Object("Cam").GetTransform().Position(), glm::vec3(0, 6, -8));
        int errors = 0;
        for (const auto& e : s.rt->log->entries) {
            if (e.level == Engine::LogLevel::Error) {
                ++errors;
                EXPECT_NE(e.message.find("Cam"), std::string::npos) << e.message;
                EXPECT_NE(e.message.find("arcsine"), std::string::npos) << e.message;
            }
        }
        EXPECT_EQ(errors, 1) << c.reference;
    }
}

struct ZoomTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(s.loaded) << s.Runtime().LastContentError()->Describe();
        s.Runtime().RunFrame();
    }
    Director::Zoom& zoom(const std::string& path) { return s.Get<Director::Zoom>(path); }
    glm::vec3 At(const std::string& path) { return s.Object(path).GetTransform().LocalPosition(); }
    RunningTests::SceneFixture s{R"({"objects": [
  {"name": "Rig", "transform": {"position": [5, 5, 5]}, "children": [
    {"name": "Slow", "components": [{"type": "Director.Zoom"}]},
    {"name": "Snap", "transform": {"position": [1, 2, 3]},
     "components": [{"type": "Director.Zoom", "_speed": 60, "_zoomStep": 0.5}]}]}
]})",
                                 {1080, 1920},
                                 ObstacleTests::kProject};
};

TEST_F(ZoomTest, CountsAboveTheThresholdStepBackAndAFullFractionSnapsInOneFrame) {
    // 1/60 s * 60 = 1: the object reaches the target in one frame, here the parent's origin.
    EXPECT_EQ(At("Rig/Snap"), glm::vec3(0.0f));
    zoom("Rig/Snap").OnCountChanged(4); // the threshold itself: no offset
    s.Runtime().RunFrame();
    EXPECT_EQ(At("Rig/Snap"), glm::vec3(0.0f));
    zoom("Rig/Snap").OnCountChanged(5); // one more: one step back
    s.Runtime().RunFrame();
    EXPECT_EQ(At("Rig/Snap"), glm::vec3(0, 0, -0.5f));
    zoom("Rig/Snap").OnCountChanged(-3);
    s.Runtime().RunFrame();
    EXPECT_EQ(At("Rig/Snap"), glm::vec3(0.0f));

    // Defaults: a count of 6 aims at (0, 0, -2), eased by 2/60 of the way each frame.
    zoom("Rig/Slow").OnCountChanged(6);
    s.Runtime().RunFrame();
    EXPECT_NEAR(At("Rig/Slow").z, -2.0f / 30, 1e-6f);
    s.Runtime().RunFrames(600);
    EXPECT_NEAR(At("Rig/Slow").z, -2.0f, 1e-4f);
}

// The step has no bound of its own: any float loads, and the largest counts with the
// largest steps aim at the farthest finite place, never at infinity.
TEST(ZoomStep, AnyStepLoadsAndTheOffsetStaysFinite) {
    struct Case {
        const char* step;
        std::int32_t count;
        float depth;
    };
    const float far = std::numeric_limits<float>::max();
    const Case cases[] = {
        {"5000", 6, -10000},
        {"-2500", 5, 2500},
        {"3e38", INT32_MAX, -far},
        {"-3e38", INT32_MAX, far},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        RunningTests::SceneFixture s(std::string(R"({"objects": [{"name": "Lens", "components": [
            {"type": "Director.Zoom", "_speed": 60, "_zoomStep": )") +
                                         c.step + "}]}]}",
                                     {1080, 1920}, ObstacleTests::kProject);
        ASSERT_TRUE(s.loaded) << s.Runtime().LastContentError()->Describe();
        s.Runtime().RunFrame();
        s.Get<Director::Zoom>("Lens").OnCountChanged(c.count);
        s.Runtime().RunFrame();
        const glm::vec3 at = s.Object("Lens").GetTransform().LocalPosition();
        EXPECT_EQ(at, glm::vec3(0, 0, c.depth));
        EXPECT_TRUE(std::isfinite(at.z));
    }
}

} // namespace
