#include "engine/plugins/PhysicsRope.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

using Engine::PhysicsRope;

// A rope of 4 links of 0.5, laid along +z from (0, 5, 0), with a link object per segment;
// inactive until the test activates it.
struct RopeContent {
    explicit RopeContent(bool pinEnd) {
        dir.Write("project.json", R"({"scenes": ["scenes/Rope.json"]})");
        dir.Write("scenes/Rope.json", std::string(R"({"objects": [
          {"name": "Anchor", "transform": {"position": [0, 5, 1.5]}},
          {"name": "Rope", "active": false, "transform": {"position": [0, 5, 0]},
           "components": [{"type": "PhysicsRope", "_segmentCount": 4, "_segmentLength": 0.5,
                           "_end": )") + (pinEnd ? "\"Anchor\"" : "null") +
                                          R"(}],
           "children": [{"name": "L0"}, {"name": "L1"}, {"name": "L2"}, {"name": "L3"}]}]})");
    }
    TestSupport::TempDir dir;
};

struct RopeScene : RopeContent {
    explicit RopeScene(bool pinEnd) : RopeContent(pinEnd) {
        EXPECT_TRUE(rt->LoadSceneNow(0));
        object = rt->ActiveScene().Find("Rope");
        rope = object->GetComponent<PhysicsRope>();
    }
    TestSupport::TestRuntime rt{dir.Path()};
    Engine::SceneObject* object = nullptr;
    PhysicsRope* rope = nullptr;
};

float MaxStretch(const PhysicsRope& rope) {
    float worst = 0;
    const auto& p = rope.Points();
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        worst = std::max(worst, std::abs(glm::distance(p[i], p[i + 1]) - rope.SegmentLength()));
    }
    return worst;
}

TEST(PhysicsRope, LiesStraightUntilActivatedThenHangsFromItsObject) {
    RopeScene s(false);
    s.rt->RunFrames(10);
    EXPECT_TRUE(s.rope->Points().empty());

    s.object->SetActive(true);
    ASSERT_EQ(s.rope->Points().size(), 5u);
    EXPECT_NEAR(s.rope->Points().back().z, 2.0f, 1e-5f);
    EXPECT_NEAR(s.rope->Points().back().y, 5.0f, 1e-5f);

    s.rt->RunFrames(600); // ten seconds: the swing has died down
    const auto& p = s.rope->Points();
    EXPECT_EQ(p.front(), glm::vec3(0, 5, 0));
    EXPECT_NEAR(p.back().y, 3.0f, 0.05f); // straight down, 4 × 0.5 below
    EXPECT_NEAR(p.back().z, 0.0f, 0.05f);
    EXPECT_LT(MaxStretch(*s.rope), 0.01f);

    // Each link object sits on its segment's middle, facing along it (here: down).
    const Engine::Transform& link = s.object->GetTransform().GetChild(3);
    EXPECT_NEAR(glm::distance(link.Position(), (p[3] + p[4]) * 0.5f), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(link.Forward(), glm::normalize(p[4] - p[3])), 1.0f, 1e-4f);
}

TEST(PhysicsRope, WithBothEndsHeldItSagsBetweenThem) {
    RopeScene s(true);
    s.object->SetActive(true);
    s.rt->RunFrames(600);
    const auto& p = s.rope->Points();
    EXPECT_EQ(p.front(), glm::vec3(0, 5, 0));
    EXPECT_NEAR(glm::distance(p.back(), glm::vec3(0, 5, 1.5f)), 0.0f, 1e-5f);
    // 2 units of rope over a span of 1.5: the middle hangs clearly below the ends.
    EXPECT_LT(p[2].y, 4.5f);
    EXPECT_NEAR(p[2].z, 0.75f, 0.05f);
    EXPECT_LT(MaxStretch(*s.rope), 0.02f);
}

} // namespace
