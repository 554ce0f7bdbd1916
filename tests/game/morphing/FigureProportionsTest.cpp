#include "engine/core/Transform.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr const char* kFigure = "Character/Shifter/Jumper/Rotor/Figure/";

// The lengths of a part's own axes in the world: its size along x, y and z.
glm::vec3 Axes(Engine::Runtime& rt, const std::string& part) {
    const glm::mat4 m = TestSupport::FindObject(rt, kFigure + part).GetTransform().LocalToWorld();
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
            glm::length(glm::vec3(m[2]))};
}

// Dragged wide and then tall, the figure's torso takes the body's shape while the head stays
// round and the arms and legs as thick as at rest.
TEST(FigureProportions, TheHeadAndLimbsKeepTheirShapeInTheWideAndTallPoses) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
    Engine::SimulatedInput& finger = TestSupport::UseFinger(*rt);
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(3);
    ASSERT_EQ(rt->ActiveSceneName(), "Level1");
    const glm::vec3 torso = Axes(*rt, "Torso");
    const glm::vec3 head = Axes(*rt, "Head");
    const glm::vec3 arm = Axes(*rt, "ArmLeft");
    const glm::vec3 leg = Axes(*rt, "LegRight");

    struct Pose {
        const char* name;
        float to; // where the finger is dragged, from the middle of the screen
        bool wide;
    };
    for (const Pose pose : {Pose{"wide", 400, true}, Pose{"tall", 1500, false}}) {
        SCOPED_TRACE(pose.name);
        finger.Press({540, 960});
        rt->RunFrame();
        for (int step = 1; step <= 10; ++step) {
            finger.Move({540, 960 + (pose.to - 960) * static_cast<float>(step) / 10});
            rt->RunFrame();
        }
        rt->RunFrames(40);
        const glm::vec3 t = Axes(*rt, "Torso");
        // The torso is the body: squat or slim.
        if (pose.wide) {
            EXPECT_GT(t.x / t.y, 1.8f * torso.x / torso.y);
        } else {
            EXPECT_LT(t.x / t.y, 0.7f * torso.x / torso.y);
        }
        const glm::vec3 h = Axes(*rt, "Head");
        EXPECT_NEAR(h.x / h.y, 1.0f, 0.02f);
        EXPECT_NEAR(h.z / h.y, 1.0f, 0.02f);
        EXPECT_NEAR(h.x, head.x, 0.02f * head.x);
        for (const auto& [name, rest] : {std::pair{"ArmLeft", arm}, std::pair{"LegRight", leg}}) {
            const glm::vec3 a = Axes(*rt, name);
            EXPECT_NEAR(a.x, rest.x, 0.02f * rest.x) << name << " thickness";
            EXPECT_NEAR(a.z, rest.z, 0.02f * rest.z) << name << " thickness";
        }
        finger.Release();
        rt->RunFrames(60);
    }
}

} // namespace
