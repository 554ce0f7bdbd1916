/*
 * Checks a rope that spans a gap by turning its pivot towards a target and scaling it along z. A
 * scene is loaded from JSON, a component moves the target during the frame's update, and the
 * pivot's transform is read once the frame has run. A reported level failure must then hand over
 * to the physics rope and end the following.
 */
#include "game/Morphing/Popes/CubeRope.h"
#include "engine/runtime/Runtime.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/morphing/ContentScene.h"

#include <gtest/gtest.h>

namespace {

using MorphingTests::ContentScene;

// Moves its object by a fixed step in every frame's update.
struct Walker : Engine::Component {
    glm::vec3 step{0, 0, 1};
    void OnFrame() override { GetTransform().SetPosition(GetTransform().Position() + step); }
};

// The mesh sits half a unit ahead of its pivot, so a z scale equal to the distance puts it midway:
// a scale of 4 gives z = 2.
const char* kRopeScene = R"({"objects": [
  {"name": "Target", "transform": {"position": [0, 3, 4]}},
  {"name": "Pivot", "transform": {"position": [0, 3, 0]},
   "components": [{"type": "Morphing.Popes.CubeRope", "_target": "Target",
                   "_meshTrans": "Pivot/Mesh", "_physicRopeTrans": "PhysicRope"}],
   "children": [{"name": "Mesh", "transform": {"position": [0, 0, 0.5]}}]},
  {"name": "PhysicRope", "active": false}
]})";

TEST(CubeRope, SpansToWhereTheTargetIsAfterThisFramesUpdates) {
    ContentScene s(kRopeScene);
    auto* walker = s.Object("Target").AddComponent<Walker>();
    walker->step = {0, 0, 1};
    Engine::Transform& pivot = s.Object("Pivot").GetTransform();

    s.rt->RunFrame(); // the target moves to z = 5 in this frame's update
    EXPECT_NEAR(pivot.LocalScale().z, 5.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(pivot.Forward(), glm::vec3(0, 0, 1)), 1.0f, 1e-5f);

    walker->step = {0, 3, -5}; // to (0, 6, 0): straight up from the pivot
    s.rt->RunFrame();
    EXPECT_EQ(pivot.LocalScale().x, 1.0f);
    EXPECT_EQ(pivot.LocalScale().y, 1.0f);
    // From (0, 3, 0) to (0, 6, 0) is 3 units. Only z carries the length, so the rope does not get
    // thicker.
    EXPECT_NEAR(pivot.LocalScale().z, 3.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(pivot.Forward(), glm::vec3(0, 1, 0)), 1.0f, 1e-5f);

    // A zero distance gives no direction, so the length alone is checked here, not the forward
    // axis.
    walker->step = {0, -3, 0}; // onto the pivot itself
    s.rt->RunFrame();
    EXPECT_EQ(pivot.LocalScale(), glm::vec3(1, 1, 0));
}

TEST(CubeRope, ALevelFailureSwapsTheMeshForThePhysicsRopeForGood) {
    ContentScene s(kRopeScene);
    s.rt->RunFrame();
    auto& rope = s.Get<Morphing::Popes::CubeRope>("Pivot");
    Engine::Transform& pivot = s.Object("Pivot").GetTransform();
    EXPECT_NEAR(pivot.LocalScale().z, 4.0f, 1e-5f);

    Shared::LevelInfo::LevelFailed();
    EXPECT_FALSE(rope.Enabled());
    EXPECT_FALSE(s.Object("Pivot/Mesh").ActiveSelf());
    EXPECT_TRUE(s.Object("PhysicRope").ActiveSelf());

    // A rope still following would now measure 9; the 4 from before the failure has to stay.
    s.Object("Target").GetTransform().SetPosition({0, 3, 9});
    s.rt->RunFrames(3);
    EXPECT_NEAR(pivot.LocalScale().z, 4.0f, 1e-5f);
}

} // namespace
