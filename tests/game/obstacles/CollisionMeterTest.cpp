#include "game/Obstacles/CollisionMeter.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/plugins/PathFollower.h"
#include "game/Obstacles/CollisionPart.h"
#include "game/Obstacles/Obstacle.h"
#include "game/Obstacles/ShockToSpeed.h"
#include "game/Running/MoveForward.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/obstacles/ObstacleProject.h"
#include "tests/game/running/SceneFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Engine::ContactReport;
using Engine::Rigidbody;
using Obstacles::CollisionMeter;
using Obstacles::CollisionPart;

// A character at the origin facing +z whose two parts (a torso at the origin, 1 kg, and a
// head off to the side, 2 kg) hang in no gravity, held by a Disable ragdoll.
std::string MeterScene(const std::string& meterFields) {
    return R"({"objects": [
  {"name": "Hub", "components": [{"type": "Shared.LevelInfo"}]},
  {"name": "Runner", "components": [
    {"type": "PathFollower", "_points": [[0, 0, 0], [0, 0, 1000]], "_followSpeed": 10},
    {"type": "Running.MoveForward", "_follower": "Runner"},
    {"type": "Obstacles.ShockToSpeed", "_mover": "Runner", "_speedDebuff": 0.5,
     "_shockSource": "Hero"}]},
  {"name": "Hero", "components": [
    {"type": "Obstacles.CollisionMeter", )" +
           meterFields + R"(},
    {"type": "Orvel.Director.Ragdoll", "_colliders": ["Hero/Torso", "Hero/Head"],
     "_rigidbody": ["Hero/Torso", "Hero/Head"], "_deactivateList": ["Hero@Obstacles.Obstacle"]},
    {"type": "Obstacles.Obstacle"}],
   "children": [
    {"name": "Torso", "layer": "Character", "components": [
      {"type": "Rigidbody"}, {"type": "SphereCollider"}, {"type": "Obstacles.CollisionPart"}]},
    {"name": "Head", "layer": "Character", "transform": {"position": [2, 0, 0]}, "components": [
      {"type": "Rigidbody", "_mass": 2}, {"type": "SphereCollider"},
      {"type": "Obstacles.CollisionPart"}]}]}
]})";
}

constexpr const char* kLinked =
    R"("_linkedParts": ["Hero/Torso", "Hero/Head"], "_collisionMask": ["Obstacle"], "_ragdoll": "Hero")";

class CollisionMeterTest : public ::testing::Test {
protected:
    explicit CollisionMeterTest(const std::string& fields = kLinked)
        : scene(MeterScene(fields), {1080, 1920}, ObstacleTests::kProject) {}
    void SetUp() override {
        ASSERT_TRUE(scene.loaded) << scene.Runtime().LastContentError()->Describe();
        scene.Runtime().RunFrame(); // first frames: the meter listens to its parts
    }
    // A contact of `part` with an object on `layer`, touching at `point`.
    void Hit(const std::string& part, int layer, glm::vec3 point = {0, 0, 1}) {
        ContactReport report;
        report.other = &scene.Object("Hub");
        report.otherLayer = layer;
        report.points.push_back({point, {0, 0, -1}, -0.01f});
        scene.Get<CollisionPart>(part).OnContactBegin(report);
    }
    void Step() { Engine::PhysicsWorld::Get().PhysicsStep(0.02f); }
    Rigidbody& Body(const std::string& path) { return scene.Get<Rigidbody>(path); }
    bool Limp() {
        return !Body("Hero/Torso").IsKinematic() &&
               scene.Get<Engine::SphereCollider>("Hero/Torso").Enabled();
    }
    void Operation(const char* name) {
        auto& meter = scene.Get<CollisionMeter>("Hero");
        (*Engine::TypeRegistry::Find("Obstacles.CollisionMeter")->FindOperation(name))(meter);
    }

    RunningTests::SceneFixture scene;
};

TEST_F(CollisionMeterTest, OnlyLayersOfTheMaskFailTheLevel) {
    struct Case {
        int layer;
        bool fails;
    };
    for (const Case c : {Case{0, false}, Case{8, false}, Case{9, false}, Case{31, false}}) {
        Hit("Hero/Torso", c.layer);
        EXPECT_EQ(scene.LogCount("Level failed"), 0) << "layer " << c.layer;
    }
    EXPECT_FALSE(Limp());
    EXPECT_TRUE(Body("Hero/Head").IsKinematic());
    Hit("Hero/Head", 10);
    EXPECT_EQ(scene.LogCount("Level failed"), 1);
    EXPECT_TRUE(Limp());
    EXPECT_FALSE(Body("Hero/Head").IsKinematic());
    // Limp: the components that run only while held are off.
    EXPECT_FALSE(scene.Get<Obstacles::Obstacle>("Hero").Enabled());
}

// Push from behind: centre 3 behind the meter (0, 0, -3), radius 5, 300. Push at the impact
// point (0, 0, 1), radius 2, 300. Over one 0.02 s step:
// torso (origin, 1 kg): 300 (1 - 3/5) 0.02 = +2.4 along z, then 300 (1 - 1/2) 0.02 = -3 along z;
// head ((2, 0, 0), 2 kg): sqrt(13) from the first centre, 3 (1 - sqrt(13) / 5) along
// (2, 0, 3) / sqrt(13); beyond the second radius.
TEST_F(CollisionMeterTest, AHitThrowsTheRagdollFromBehindAndAwayFromTheImpact) {
    Hit("Hero/Torso", 10, {0, 0, 1});
    Step();
    EXPECT_NEAR(Body("Hero/Torso").Velocity().z, -0.6f, 1e-4f);
    EXPECT_NEAR(Body("Hero/Torso").Velocity().x, 0.0f, 1e-5f);
    const glm::vec3 head = Body("Hero/Head").Velocity();
    EXPECT_NEAR(head.x, 0.4641016f, 1e-4f);
    EXPECT_NEAR(head.y, 0.0f, 1e-5f);
    EXPECT_NEAR(head.z, 0.6961524f, 1e-4f);
}

TEST_F(CollisionMeterTest, TwoHitsInOneStepFailTwiceAndPushTwice) {
    Hit("Hero/Torso", 10, {0, 0, 1});
    Hit("Hero/Head", 10, {0, 0, 1}); // from the other part, as in one step
    EXPECT_EQ(scene.LogCount("Level failed"), 2);
    Step();
    EXPECT_NEAR(Body("Hero/Torso").Velocity().z, -1.2f, 1e-4f);
    EXPECT_NEAR(Body("Hero/Head").Velocity().z, 2 * 0.6961524f, 1e-4f);
    // And again later, with the level failed already.
    Hit("Hero/Torso", 10, {0, 0, 1});
    EXPECT_EQ(scene.LogCount("Level failed"), 3);
}

struct UnlinkedMeter : CollisionMeterTest {
    UnlinkedMeter() : CollisionMeterTest(R"("_collisionMask": ["Obstacle"], "_ragdoll": "Hero")") {}
};
struct UnmaskedMeter : CollisionMeterTest {
    UnmaskedMeter()
        : CollisionMeterTest(R"("_linkedParts": ["Hero/Torso", "Hero/Head"], "_ragdoll": "Hero")") {
    }
};

TEST_F(UnlinkedMeter, WithoutPartsNothingReacts) {
    Hit("Hero/Torso", 10);
    EXPECT_EQ(scene.LogCount("Level failed"), 0);
    EXPECT_FALSE(Limp());
}

TEST_F(UnmaskedMeter, WithTheDefaultMaskNothingReacts) {
    for (int layer = 0; layer < 32; ++layer) {
        Hit("Hero/Head", layer);
    }
    EXPECT_EQ(scene.LogCount("Level failed"), 0);
    EXPECT_FALSE(Limp());
}

int shocks = 0;
int restores = 0;
void CountShock() {
    ++shocks;
}
void CountRestore() {
    ++restores;
}

// Headless frames last 1/60 s; the cooldown is 0.5 s, 30 frames.
TEST_F(CollisionMeterTest, AShockLastsItsCooldownFromTheLastRenewalAndRestoresOnce) {
    shocks = restores = 0;
    auto& meter = scene.Get<CollisionMeter>("Hero");
    meter.ShockEvent.Subscribe<&CountShock>();
    meter.RestoreEvent.Subscribe<&CountRestore>();
    auto& follower = scene.Get<Engine::PathFollower>("Runner");
    Shared::LevelInfo::LevelStart();
    // One physics step of the mover alone: 10 units/s over 0.02 s at full speed.
    auto advance = [&] {
        const float before = follower.Distance();
        scene.Get<Running::MoveForward>("Runner").OnPhysicsStep();
        return follower.Distance() - before;
    };
    scene.Runtime().RunFrames(3);
    EXPECT_FALSE(meter.Shocked());

    Operation("UpdateShock");
    EXPECT_TRUE(meter.Shocked());
    EXPECT_EQ(shocks, 1);
    scene.Runtime().RunFrames(15);
    Operation("UpdateShock"); // renews: the shock now ends 30 frames from here
    Operation("UpdateShock");
    EXPECT_EQ(shocks, 1);
    scene.Runtime().RunFrames(28);
    EXPECT_TRUE(meter.Shocked());
    EXPECT_EQ(restores, 0);
    scene.Runtime().RunFrames(4);
    EXPECT_FALSE(meter.Shocked());
    EXPECT_EQ(restores, 1);
    scene.Runtime().RunFrames(40);
    EXPECT_EQ(restores, 1);

    // A second shock, lengthened by UpdateTimer: one more restore, and half speed meanwhile.
    const float normal = advance();
    EXPECT_NEAR(normal, 0.2f, 1e-4f);
    Operation("UpdateShock");
    EXPECT_NEAR(advance(), 0.1f, 1e-4f);
    scene.Runtime().RunFrames(20);
    Operation("UpdateTimer");
    scene.Runtime().RunFrames(28);
    EXPECT_TRUE(meter.Shocked());
    scene.Runtime().RunFrames(4);
    EXPECT_FALSE(meter.Shocked());
    EXPECT_EQ(shocks, 2);
    EXPECT_EQ(restores, 2);
    EXPECT_NEAR(advance(), normal, 1e-4f);
}

} // namespace
