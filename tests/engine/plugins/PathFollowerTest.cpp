/*
 * Moves a PathFollower along straight and curved paths and reads the result from its object's
 * transform. Make() adds the component to an active object and then gives it points, so the
 * follower already stands at the start of its path when Make() returns. AdvanceBy() takes a
 * distance, not a time, so the expected places follow from the path's length alone.
 */
#include "engine/plugins/PathFollower.h"
#include "engine/core/Transform.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Engine::PathFollower;

class PathFollowerTest : public ::testing::Test {
protected:
    PathFollower& Make(std::vector<glm::vec3> points) {
        auto* f = rt->CreateObject("runner").AddComponent<PathFollower>();
        f->SetPoints(std::move(points));
        return *f;
    }
    TestSupport::TestRuntime rt;
};

TEST_F(PathFollowerTest, StraightPathPlacesByDistanceFacingAlongAndHoldsAtTheEnds) {
    PathFollower& f = Make({{0, 0, 0}, {0, 0, 4}, {0, 0, 10}});
    const Engine::Transform& t = f.GetTransform();
    EXPECT_NEAR(f.Length(), 10.0f, 1e-4f);
    EXPECT_EQ(t.Position(), glm::vec3(0, 0, 0));
    f.AdvanceBy(2.5f);
    EXPECT_NEAR(t.Position().z, 2.5f, 1e-4f);
    f.AdvanceBy(4.0f); // across a control point: still even
    EXPECT_NEAR(t.Position().z, 6.5f, 1e-4f);
    EXPECT_NEAR(glm::dot(t.Forward(), glm::vec3(0, 0, 1)), 1.0f, 1e-5f);
    // 6.5 + 100 is far beyond the length of 10, so the distance stops at the end; going back by
    // 100 then stops at 0.
    f.AdvanceBy(100.0f);
    EXPECT_TRUE(f.AtEnd());
    EXPECT_NEAR(t.Position().z, 10.0f, 1e-4f);
    f.AdvanceBy(-100.0f);
    EXPECT_EQ(f.Distance(), 0.0f);
    EXPECT_NEAR(t.Position().z, 0.0f, 1e-4f);
}

TEST_F(PathFollowerTest, CurvedPathIsWalkedAtAnEvenPaceThroughItsPoints) {
    // A bend with unevenly spaced points.
    PathFollower& f = Make({{0, 0, 0}, {0, 0, 10}, {2, 0, 12}, {12, 0, 12}});
    const Engine::Transform& t = f.GetTransform();
    glm::vec3 previous = t.Position();
    float closestToBend = 1e9f;
    const float step = 0.05f;
    while (!f.AtEnd()) {
        f.AdvanceBy(step);
        const glm::vec3 p = t.Position();
        // The last step is cut short by the end of the path, so its chord may be much smaller than
        // a full step.
        if (!f.AtEnd()) {
            // Chords of a curve are a little shorter than its arcs, never longer.
            const float chord = glm::length(p - previous);
            EXPECT_LE(chord, step * 1.003f);
            EXPECT_GE(chord, step * 0.99f);
        }
        // Facing along the path: the forward direction follows the movement.
        if (glm::length(p - previous) > 0) {
            // The check above keeps a move of length zero out of normalize(), which would give
            // NaN.
            EXPECT_GT(glm::dot(t.Forward(), glm::normalize(p - previous)), 0.99f);
        }
        closestToBend = std::min(closestToBend, glm::length(p - glm::vec3(2, 0, 12)));
        previous = p;
    }
    // Steps of 0.05 along a curve that really passes through (2, 0, 12) must land within one step
    // of it; a curve that cuts the corner would stay farther away.
    EXPECT_LT(closestToBend, step);
    EXPECT_NEAR(t.Position().x, 12.0f, 1e-3f);
}

TEST_F(PathFollowerTest, StartsAtItsDistanceWhenCreated) {
    Engine::SceneObject& o = rt->CreateObject("o");
    o.SetActive(false);
    auto* f = o.AddComponent<PathFollower>();
    f->SetPoints({{1, 0, 0}, {1, 0, 8}});
    f->SetDistance(3);
    // No frame runs after this, so the object must already stand 3 units along the path, at (1, 0,
    // 3).
    o.SetActive(true);
    EXPECT_NEAR(o.GetTransform().Position().z, 3.0f, 1e-4f);
    EXPECT_NEAR(o.GetTransform().Position().x, 1.0f, 1e-4f);
}

} // namespace
