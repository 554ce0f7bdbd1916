/*
 * Checks that a child's world position, facing and scale follow its parent, that world values
 * convert back to local ones, how a look rotation sets its axes, and which way change stamps
 * spread. Tests that need objects build them in a runtime of their own.
 */
#include "engine/core/Transform.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace {

// Compares each component within 1e-5, because rotations leave small rounding errors that exact
// equality would reject.
void ExpectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(TransformTest, ParentsCarryPositionRotationAndScale) {
    TestSupport::TestRuntime rt;
    auto& parent = rt->CreateObject("p");
    auto& child = rt->CreateObject("c", &parent.GetTransform());
    Engine::Transform& p = parent.GetTransform();
    Engine::Transform& c = child.GetTransform();
    p.SetLocal({10, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), {2, 2, 2});
    c.SetLocalPosition({0, 0, 1});
    // Yaw 90 degrees turns +z into +x; the parent's scale doubles the offset.
    ExpectNear(c.Position(), {12, 0, 0});
    ExpectNear(c.Forward(), {1, 0, 0});
    ExpectNear(p.InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    ExpectNear(p.TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(c.LossyScale(), {2, 2, 2});

    // Setting a world position undoes the parent: (10, 4, 0) less (10, 0, 0) is (0, 4, 0), the yaw
    // leaves y alone, and halving gives (0, 2, 0).
    c.SetPosition({10, 4, 0});
    ExpectNear(c.LocalPosition(), {0, 2, 0});

    // Reparenting keeps the world placement, or the local values when asked.
    c.SetParent(nullptr, true);
    ExpectNear(c.Position(), {10, 4, 0});
    c.SetParent(&p, false);
    ExpectNear(c.LocalPosition(), {10, 4, 0});
    EXPECT_EQ(p.ChildCount(), 1);
}

TEST(TransformTest, LookRotationUsesWorldUp) {
    const glm::quat q = Engine::LookRotation({1, 0, 1}, {0, 1, 0});
    ExpectNear(q * glm::vec3(0, 0, 1), glm::normalize(glm::vec3(1, 0, 1)));
    ExpectNear(q * glm::vec3(0, 1, 0), {0, 1, 0});
    ExpectNear(q * glm::vec3(1, 0, 0), glm::normalize(glm::vec3(1, 0, -1)));
    // A zero direction has no heading, so +z must stay where it is.
    const glm::quat none = Engine::LookRotation({0, 0, 0});
    ExpectNear(none * glm::vec3(0, 0, 1), {0, 0, 1});
}

TEST(TransformTest, ChangeStampsFollowTheHierarchy) {
    TestSupport::TestRuntime rt;
    auto& parent = rt->CreateObject("p");
    auto& child = rt->CreateObject("c", &parent.GetTransform());
    const auto before = child.GetTransform().ChangeStamp();
    parent.GetTransform().SetLocalPosition({0, 1, 0});
    EXPECT_GT(child.GetTransform().ChangeStamp(), before);
    const auto after = parent.GetTransform().ChangeStamp();
    // Stamps spread down only: moving the child must leave the parent's stamp as it was.
    child.GetTransform().SetLocalPosition({1, 0, 0});
    EXPECT_EQ(parent.GetTransform().ChangeStamp(), after);
}

} // namespace
