#include "engine/core/Transform.h"
#include "engine/runtime/Runtime.h"
#include "game/Running/CharacterRotor.h"
#include "game/Running/Finish.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/running/SceneFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Shared::LevelInfo;

// A kinematic player body (tagged and carrying Player) with a child arm collider that has
// neither, a second body with another tag, a finish trigger and two dead zones.
constexpr const char* kScene = R"({"objects": [
  {"name": "Hub", "components": [{"type": "Shared.LevelInfo"}]},
  {"name": "Body", "tag": "Player", "layer": "Character",
   "transform": {"position": [0, 0, -10]}, "components": [
     {"type": "Shared.Player"},
     {"type": "Rigidbody", "_isKinematic": true},
     {"type": "BoxCollider"}
   ], "children": [
     {"name": "Arm", "transform": {"position": [0, 3, 0]},
      "components": [{"type": "SphereCollider", "_radius": 0.3}]}
   ]},
  {"name": "Stranger", "tag": "Finish", "transform": {"position": [20, 0, -10]},
   "components": [{"type": "Rigidbody", "_isKinematic": true}, {"type": "BoxCollider"}]},
  {"name": "Finish", "layer": "Trigger", "transform": {"position": [0, 0, 10]},
   "components": [{"type": "BoxCollider", "_size": [4, 2, 1], "_isTrigger": true},
                  {"type": "Running.Finish"}]},
  {"name": "Pit", "layer": "Trigger", "transform": {"position": [0, 0, 0]},
   "components": [{"type": "BoxCollider", "_size": [2, 2, 2], "_isTrigger": true},
                  {"type": "Running.DeadZone"}]},
  {"name": "HighZone", "layer": "Trigger", "transform": {"position": [10, 3, 0]},
   "components": [{"type": "BoxCollider", "_size": [2, 1, 2], "_isTrigger": true},
                  {"type": "Running.DeadZone"}]},
  {"name": "Lava", "transform": {"position": [20, 0, 0]},
   "components": [{"type": "BoxCollider", "_size": [2, 2, 2]}, {"type": "Running.DeadZone"}]}
]})";

class FinishAndDeadZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.loaded);
        scene.Runtime().RunFrame();
    }
    void MoveTo(const std::string& name, glm::vec3 p) {
        scene.Object(name).GetTransform().SetPosition(p);
        scene.Runtime().RunFrames(2); // at least one physics step
    }
    RunningTests::SceneFixture scene{kScene};
};

TEST_F(FinishAndDeadZoneTest, FinishPublishesItselfAndFiresOnceForThePlayerTag) {
    EXPECT_EQ(LevelInfo::FinishTransform.Get(), &scene.Object("Finish").GetTransform());
    MoveTo("Stranger", {0, 0, 10}); // another tag: nothing, and the finish stays armed
    MoveTo("Stranger", {20, 0, -10});
    EXPECT_EQ(scene.LogCount("Finish reached"), 0);
    EXPECT_FALSE(scene.Get<Running::Finish>("Finish").Finished());
    for (int pass = 0; pass < 2; ++pass) {
        MoveTo("Body", {0, 0, 10});
        MoveTo("Body", {0, 0, 20});
    }
    EXPECT_EQ(scene.LogCount("Finish reached"), 1);
    EXPECT_EQ(scene.LogCount("Level completed"), 1);
}

TEST_F(FinishAndDeadZoneTest, DeadZonesFireOnEveryContactOfThePlayerItself) {
    for (int pass = 0; pass < 3; ++pass) {
        MoveTo("Body", {0, 0, 0});
        MoveTo("Body", {0, 0, -10});
    }
    EXPECT_EQ(scene.LogCount("Dead zone reached, Pit"), 3);
    // A solid dead zone reports through the contact: the other party is the body's object.
    MoveTo("Body", {20, 0, 0});
    EXPECT_EQ(scene.LogCount("Dead zone reached, Lava"), 1);
    // The arm is the player's child but carries no Player: nothing.
    MoveTo("Body", {10, 0, 0}); // the arm at y = 3 enters the high zone
    EXPECT_EQ(scene.LogCount("Dead zone reached, HighZone"), 0);
}

// ---- rotor ----

class CharacterRotorTest : public ::testing::Test {
protected:
    CharacterRotorTest() : object(rt->CreateObject("rotor")) {
        object.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
        rotor = object.AddComponent<Running::CharacterRotor>();
        rt->RunFrame(); // first frame: starts from the current facing (+x)
    }
    float Yaw() const {
        const glm::vec3 f = object.GetTransform().Forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    TestSupport::TestRuntime rt;
    Engine::SceneObject& object;
    Running::CharacterRotor* rotor = nullptr;
};

TEST_F(CharacterRotorTest, StandingStillTurnsTowardsWorldForward) {
    EXPECT_NEAR(rotor->SpeedVector().x, 0.9f, 1e-5f); // one frame from +x
    for (int i = 0; i < 200; ++i) {
        rt->RunFrame();
    }
    // x decays by 0.9 a frame; z tends to 0.1 / 0.1 = 1.
    EXPECT_NEAR(rotor->SpeedVector().x, std::pow(0.9f, 201.0f), 1e-6f);
    EXPECT_NEAR(rotor->SpeedVector().z, 1.0f, 1e-4f);
    EXPECT_NEAR(Yaw(), 0.0f, 1e-3f);
}

TEST_F(CharacterRotorTest, SteadyMovementSetsTheFacingUntilTheLevelEnds) {
    for (int i = 0; i < 300; ++i) {
        object.GetTransform().SetPosition(object.GetTransform().Position() +
                                          glm::vec3(0.05f, 0, 0.1f));
        rt->RunFrame();
    }
    EXPECT_NEAR(Yaw(), glm::degrees(std::atan(0.05f / 1.1f)), 1e-2f); // about 2.6 degrees
    LevelInfo::FinishReached();
    rt->RunFrame();
    EXPECT_EQ(object.GetComponent<Running::CharacterRotor>(), nullptr); // removed itself
    const float frozen = Yaw();
    object.GetTransform().SetPosition(object.GetTransform().Position() + glm::vec3(-5, 0, 0));
    rt->RunFrames(10);
    EXPECT_EQ(Yaw(), frozen);
}

} // namespace
