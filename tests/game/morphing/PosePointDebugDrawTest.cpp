#include "engine/render/DebugDraw.h"
#include "engine/runtime/Runtime.h"
#include "game/Morphing/Guide/PosePoint.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

TEST(PosePointDebugDraw, ShapesComeFromEnabledPointsOnly) {
    TestSupport::TestRuntime rt;
    EXPECT_TRUE(Engine::DebugDraw::Collect().empty());

    auto& obj = rt->CreateObject("P");
    obj.GetTransform().SetPosition({1, 0, 5});
    auto* point = obj.AddComponent<Morphing::Guide::PosePoint>();
    const auto& lines = Engine::DebugDraw::Collect();
    // A box (12 edges), the pose line and a sphere of three circles of 24 segments.
    ASSERT_EQ(lines.size(), 12u + 1u + 72u);
    // The box is centred half a unit above the point.
    glm::vec3 sum(0.0f);
    for (size_t i = 0; i < 12; ++i) {
        sum += lines[i].from + lines[i].to;
    }
    EXPECT_NEAR(sum.x / 24, 1.0f, 1e-5f);
    EXPECT_NEAR(sum.y / 24, 0.5f, 1e-5f);
    EXPECT_NEAR(sum.z / 24, 5.0f, 1e-5f);

    point->SetEnabled(false);
    EXPECT_TRUE(Engine::DebugDraw::Collect().empty());
}

} // namespace
