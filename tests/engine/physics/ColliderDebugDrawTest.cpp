/*
 * Checks that an enabled box collider yields world-space debug lines and a disabled one none,
 * collecting directly with no physics step between.
 */
#include "engine/physics/Collider.h"
#include "engine/render/DebugDraw.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

TEST(ColliderDebugDraw, ABoxShowsItsScaledEdgesWhileEnabled) {
    TestSupport::TestRuntime rt;
    auto& obj = rt->CreateObject("Crate");
    obj.GetTransform().SetLocal({10, 0, 0}, glm::quat(1, 0, 0, 0), {2, 1, 1});
    auto* box = obj.AddComponent<Engine::BoxCollider>();
    const auto& lines = Engine::DebugDraw::Collect();
    // Four edges along each of three axes, asserted first because the loop below would pass on an
    // empty list.
    ASSERT_EQ(lines.size(), 12u);
    for (const auto& l : lines) {
        for (const glm::vec3& p : {l.from, l.to}) {
            // A unit box scaled by two along x, around x = 10.
            EXPECT_NEAR(std::abs(p.x - 10.0f), 1.0f, 1e-5f);
            EXPECT_NEAR(std::abs(p.y), 0.5f, 1e-5f);
            EXPECT_NEAR(std::abs(p.z), 0.5f, 1e-5f);
        }
    }
    // The object stays alive, so only the collider's enabled state can empty the list.
    box->SetEnabled(false);
    EXPECT_TRUE(Engine::DebugDraw::Collect().empty());
}

} // namespace
