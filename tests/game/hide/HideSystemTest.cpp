#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "tests/game/running/SceneFixture.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace {

// A kinematic hide volume off to the side, a second trigger that is created only when it is
// activated, a hideable wall with a child at the target alpha and an inactive child, and a
// plain block with no hideable.
std::string Scene(const std::string& zoneFields) {
    return R"({"objects": [
  {"name": "Zone", "layer": "Trigger", "transform": {"position": [0, 0, -20]}, "components": [
    {"type": "Rigidbody", "_isKinematic": true},
    {"type": "BoxCollider", "_isTrigger": true},
    {"type": "HideSystem.HideTrigger", "_hideMaterial": {"color": [0, 0, 1, 0.2]})" +
           zoneFields + R"(}]},
  {"name": "Later", "active": false,
   "components": [{"type": "HideSystem.HideTrigger", "_TargetAlpha": 0}]},
  {"name": "Wall", "components": [
    {"type": "BoxCollider"}, {"type": "HideSystem.HideableObject"},
    {"type": "Renderer", "_material": {"color": [1, 0, 0, 1]}}],
   "children": [
    {"name": "Trim", "transform": {"position": [0, 0.2, 0]},
     "components": [{"type": "Renderer", "_material": {"color": [0, 1, 0, 0.5]}}]},
    {"name": "Off", "active": false,
     "components": [{"type": "Renderer", "_material": {"color": [1, 1, 1, 1]}}]}]},
  {"name": "Plain", "transform": {"position": [10, 0, 0]}, "components": [
    {"type": "BoxCollider"}, {"type": "Renderer", "_material": {"color": [1, 1, 1, 1]}}]}
]})";
}

class HideSystemTest : public ::testing::Test {
protected:
    void Load(const std::string& zoneFields = "") {
        scene = std::make_unique<RunningTests::SceneFixture>(Scene(zoneFields));
        ASSERT_TRUE(scene->loaded);
        Engine::Time::SetTargetFrameRate(10); // frames of 0.1 s
        scene->Runtime().RunFrame();
        for (const char* name : {"Wall", "Wall/Trim", "Wall/Off", "Plain"}) {
            before[name] = Material(name);
        }
    }
    Engine::Material* Material(const std::string& path) {
        return scene->Get<Engine::Renderer>(path).SharedMaterial();
    }
    float Alpha(const std::string& path) { return Material(path)->MainColor().a; }
    // The zone moves onto `path`; the entry comes in the next frame's first physics step.
    void ZoneTo(const std::string& path) {
        scene->Object("Zone").GetTransform().SetPosition(
            scene->Object(path).GetTransform().Position());
        scene->Runtime().RunFrame();
    }

    std::unique_ptr<RunningTests::SceneFixture> scene;
    std::map<std::string, Engine::Material*> before;
};

TEST_F(HideSystemTest, TheFadeFollowsTheWorkedExampleAndEndsOnTheTarget) {
    Load();
    ZoneTo("Wall");
    // Materials replaced in the frame of the entry: copies of the hide material with each
    // renderer's own colour; the inactive child keeps its material.
    EXPECT_NE(Material("Wall"), before["Wall"]);
    EXPECT_NE(Material("Wall/Trim"), before["Wall/Trim"]);
    EXPECT_NE(Material("Wall"), Material("Wall/Trim"));
    EXPECT_EQ(Material("Wall/Off"), before["Wall/Off"]);
    EXPECT_EQ(Material("Wall")->MainColor(), (Engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(Material("Wall/Trim")->MainColor(), (Engine::Color{0, 1, 0, 0.5f}));
    EXPECT_EQ(scene->Runtime().RunningRoutineCount(), 1);

    const float expected[] = {0.9f, 0.74f, 0.596f, 0.5192f, 0.5f};
    for (int step = 0; step < 5; ++step) {
        scene->Runtime().RunFrame();
        EXPECT_NEAR(Alpha("Wall"), expected[step], 1e-6f) << "step " << step + 1;
        EXPECT_EQ(Alpha("Wall/Trim"), 0.5f) << "already at the target";
        EXPECT_EQ(scene->Runtime().RunningRoutineCount(), step < 4 ? 1 : 0) << step + 1;
    }
    EXPECT_EQ(Material("Wall")->MainColor().r, 1.0f);
    EXPECT_EQ(Alpha("Wall/Off"), 1.0f);

    // Entering again fades nothing more; the plain block has no hideable and is ignored.
    ZoneTo("Plain");
    ZoneTo("Wall");
    scene->Runtime().RunFrames(3);
    EXPECT_EQ(Material("Plain"), before["Plain"]);
    EXPECT_EQ(Alpha("Plain"), 1.0f);
    EXPECT_NEAR(Alpha("Wall"), 0.5f, 1e-6f);
}

TEST_F(HideSystemTest, ATriggerCreatedDuringAFadeChangesItFromTheNextStep) {
    Load();
    ZoneTo("Wall");
    scene->Runtime().RunFrames(2);
    EXPECT_NEAR(Alpha("Wall"), 0.74f, 1e-6f);
    scene->Object("Later").SetActive(true); // created last: its target alpha 0 holds now
    scene->Runtime().RunFrame();
    EXPECT_NEAR(Alpha("Wall"), 0.74f - 0.74f * 0.6f, 1e-6f);
    scene->Runtime().RunFrames(2);
    EXPECT_NEAR(Alpha("Wall"), 0.0f, 1e-6f);
    EXPECT_EQ(scene->Runtime().RunningRoutineCount(), 0);
}

TEST_F(HideSystemTest, ALengthOfZeroReplacesTheMaterialsAndChangesNoAlpha) {
    Load(R"(, "_HideEffectLength": 0)");
    ZoneTo("Wall");
    EXPECT_NE(Material("Wall"), before["Wall"]);
    EXPECT_EQ(scene->Runtime().RunningRoutineCount(), 0);
    scene->Runtime().RunFrames(3);
    EXPECT_EQ(Alpha("Wall"), 1.0f);
}

} // namespace

namespace {

TEST_F(HideSystemTest, ADestroyedTriggersSettingsStayInForceForTheFade) {
    Load();
    ZoneTo("Wall");
    scene->Runtime().RunFrame();
    scene->Runtime().Destroy(scene->Object("Zone"));
    scene->Runtime().RunFrames(4);
    EXPECT_NEAR(Alpha("Wall"), 0.5f, 1e-6f);
    EXPECT_EQ(scene->Runtime().RunningRoutineCount(), 0);
}

} // namespace
