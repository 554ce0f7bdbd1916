#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/Obstacles/ImpactEffect.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

constexpr const char* kContent[] = {"Shade", "Text", "RestartButton"};

bool AnyContentActive(Engine::Runtime& rt) {
    for (const char* child : kContent) {
        if (TestSupport::FindObject(rt, std::string("Interface/FailPanel/") + child).ActiveSelf()) {
            return true;
        }
    }
    return false;
}

bool AllContentActive(Engine::Runtime& rt) {
    for (const char* child : kContent) {
        if (!TestSupport::FindObject(rt, std::string("Interface/FailPanel/") + child)
                 .ActiveSelf()) {
            return false;
        }
    }
    return true;
}

// Level 1 held still into its block: the frame of impact shakes the camera once and leaves
// the picture to the thrown figure; the fail panel's content comes a second later.
TEST(HitMoment, TheImpactShakesOnceAndThePanelWaitsASecond) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
    Engine::InputSystem::Current()->SetDevice(std::make_unique<Engine::ScriptedInput>(
        Engine::InputScript::Load(TestSupport::BundledContent() / "input" / "obstacle-fail.json")));
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(3);
    ASSERT_EQ(rt->ActiveSceneName(), "Level1");
    int frames = 0;
    while (!rt.log->Contains("Level failed") && frames++ < 600) {
        rt->RunFrame();
    }
    ASSERT_TRUE(rt.log->Contains("Level failed"));

    // The frame of impact.
    EXPECT_FALSE(AnyContentActive(*rt));
    Engine::Camera* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    Engine::CameraShake& shake =
        TestSupport::ComponentOf<Engine::CameraShake>(camera->GetSceneObject());
    EXPECT_GT(shake.Strength(), 0.5f);
    EXPECT_NE(camera->ViewOffset(), glm::vec3(0.0f));
    const auto& impact = TestSupport::FindComponent<Obstacles::ImpactEffect>(
        *rt, "Character/Shifter/Jumper/Rotor/Body");
    EXPECT_TRUE(impact.Fired());
    // Where the body met the block's face (the block stands at z 40, half a unit deep).
    EXPECT_NEAR(impact.ImpactPoint().z, 39.5f, 0.5f);
    // The burst flies from there, one frame out.
    const auto& burst =
        TestSupport::FindComponent<Engine::ParticleSystem>(*rt, "Character/HitBurst");
    ASSERT_FALSE(burst.Particles().empty());
    for (const Engine::ParticleSystem::Particle& p : burst.Particles()) {
        EXPECT_LT(glm::distance(p.position, impact.ImpactPoint()), 0.5f);
    }

    // The tumble fails the level again, but the shake only dies away.
    float strength = shake.Strength();
    for (int frame = 0; frame < 58; ++frame) {
        rt->RunFrame();
        EXPECT_LE(shake.Strength(), strength) << "frame " << frame;
        strength = shake.Strength();
        EXPECT_FALSE(AnyContentActive(*rt)) << "frame " << frame;
    }
    rt->RunFrames(3);
    EXPECT_TRUE(AllContentActive(*rt));
    EXPECT_GT(rt.log->IndexOf("Level failed", rt.log->IndexOf("Level failed") + 1), 0)
        << "the figure was expected to fail the level again while it tumbled";
}

} // namespace
