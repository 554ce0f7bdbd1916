#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/SimulatedInput.h"
#include "engine/plugins/PhysicsRope.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "game/Morphing/Morph.h"
#include "game/Shared/LevelInfo.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Engine::Json;

// The bundled game from its bootstrap scene at level 1, played by the bundled stretch-up
// script.
class BundledStretchUp : public ::testing::Test {
protected:
    BundledStretchUp() : rt(TestSupport::BundledContent()) {}
    void SetUp() override {
        rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
        Engine::InputSystem::Current()->SetDevice(std::make_unique<Engine::ScriptedInput>(
            Engine::InputScript::Load(TestSupport::BundledContent() / "input/stretch-up.json")));
        ASSERT_TRUE(rt->LoadSceneNow(0));
    }
    // The scene as `runner play --save-scene` writes it.
    Json Saved() { return Engine::SceneFiles::Save(rt->ActiveScene(), rt->GetProject()); }
    Engine::SceneObject& Find(const std::string& path) {
        return TestSupport::FindObject(*rt, path);
    }
    TestSupport::TestRuntime rt;
};

const Json* Child(const Json& objects, const std::string& name) {
    for (const Json& o : objects) {
        if (o["name"] == name) {
            return &o;
        }
    }
    return nullptr;
}

const Json* AtPath(const Json& saved, const std::vector<std::string>& path) {
    const Json* objects = &saved["objects"];
    const Json* o = nullptr;
    for (const std::string& name : path) {
        o = Child(*objects, name);
        if (o == nullptr) {
            return nullptr;
        }
        objects = &(*o)["children"];
    }
    return o;
}

const Json* ComponentOf(const Json& object, const std::string& type) {
    for (const Json& c : object["components"]) {
        if (c["type"] == type) {
            return &c;
        }
    }
    return nullptr;
}

// Where the guide stands in the saved scene: the name of the point it sits under, "" at
// its scene placement, "hidden" once it has gone.
std::string GuidePlace(const Json& saved) {
    if (const Json* g = AtPath(saved, {"PoseGuide"})) {
        return g->at("active").get<bool>() ? "" : "hidden";
    }
    const Json* points = AtPath(saved, {"PosePoints"});
    for (const Json& p : points->at("children")) {
        if (const Json* g = Child(p["children"], "PoseGuide")) {
            return g->at("active").get<bool>() ? p["name"].get<std::string>() : "hidden";
        }
    }
    return "missing";
}

TEST_F(BundledStretchUp, BodyStretchesAnimatorFollowsAndTheGuideWalksThePointsByZ) {
    rt->RunFrames(120);
    ASSERT_EQ(rt->ActiveSceneName(), "Level1");
    const Json saved = Saved();
    const std::vector<std::string> bodyPath = {"Character", "Shifter", "Jumper", "Rotor", "Body"};
    const Json* body = AtPath(saved, bodyPath);
    ASSERT_NE(body, nullptr);
    const Json& scale = body->at("transform").at("scale");
    const float width = scale[0].get<float>();
    const float height = scale[1].get<float>();
    EXPECT_GT(height, width);
    EXPECT_NEAR(width + height, 0.8f + 1.8f, 1e-5f); // the prefab's body: 0.8 by 1.8
    const Json* animator = ComponentOf(*body, "Animator");
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->at("_floats")[0]["name"], "Vertical");
    EXPECT_GT(animator->at("_floats")[0]["value"].get<float>(), 0.0f);

    // The pose points of level 1 stand at z = 20, 40, 60 and 80, in file order P1..P4.
    EXPECT_EQ(GuidePlace(saved), "P1");
    Engine::Ref<Engine::SceneObject> guide = &Find("PosePoints/P1/PoseGuide");
    std::vector<std::string> visited{"P1"};
    for (int i = 0; i < 600 && guide->ActiveSelf(); ++i) {
        rt->RunFrame();
        const std::string place = guide->Parent()->Name();
        if (place != visited.back()) {
            visited.push_back(place);
            EXPECT_EQ(GuidePlace(Saved()), place);
        }
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
    EXPECT_EQ(GuidePlace(Saved()), "hidden");
}

TEST_F(BundledStretchUp, TheGuideSharesItsColourWithTheBalloon) {
    rt->RunFrames(120);
    Engine::Renderer& balloon = *Find("Character/Balloon/Ball").GetComponent<Engine::Renderer>();
    ASSERT_NE(balloon.SharedMaterial(), nullptr);
    EXPECT_EQ(balloon.SharedMaterial()->AssetPath(), "materials/Guide.json");
    // One material object for the guide's frame and the balloon, coloured by the guide.
    Engine::SceneObject& guide = Find("PosePoints/P1/PoseGuide");
    EXPECT_EQ(TestSupport::ComponentOf<Engine::Renderer>(
                  guide.GetTransform().GetChild(0).GetSceneObject())
                  .SharedMaterial(),
              balloon.SharedMaterial());
    EXPECT_NE(balloon.SharedMaterial()->MainColor(), (Engine::Color{0.2f, 0.9f, 0.3f, 0.6f}));
    Shared::LevelInfo::LevelFailed();
    EXPECT_FALSE(Find("Character/Shifter/Jumper/Rotor/RopePivot/RopeMesh").ActiveSelf());
    Engine::SceneObject& rope = Find("Character/Balloon/PhysicRope");
    EXPECT_TRUE(rope.ActiveSelf());
    rt->RunFrames(120);
    const auto& points = TestSupport::ComponentOf<Engine::PhysicsRope>(rope).Points();
    ASSERT_FALSE(points.empty());
    EXPECT_LT(points.back().y, points.front().y - 2.0f); // hanging from the balloon
}

// Drags over the whole height of the drag area, down and up, some pressed again before the
// shape has relaxed: the body keeps its limits, never mirrored nor sunk in the ground, and
// the camera, whose offset scales with the body, stays above the ground.
TEST(BundledMorph, NoDragTakesTheBodyOrTheCameraOutOfShape) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    Engine::SimulatedInput& finger = TestSupport::StartAtBundledLevel(*rt, "Level1");
    ASSERT_EQ(rt->ActiveSceneName(), "Level1");
    const Engine::Transform& body =
        TestSupport::FindObject(*rt, "Character/Shifter/Jumper/Rotor/Body").GetTransform();
    const Engine::Transform& camera = TestSupport::FindObject(*rt, "Main Camera").GetTransform();
    const float sum = body.LocalScale().x + body.LocalScale().y;
    finger.Press({540, 960}); // starts the level
    rt->RunFrames(2);
    finger.Release();
    rt->RunFrame();

    float lowest = 100, narrowest = 100, cameraLowest = 100;
    auto watch = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            rt->RunFrame();
            lowest = std::min(lowest, body.LocalScale().y);
            narrowest = std::min(narrowest, body.LocalScale().x);
            cameraLowest = std::min(cameraLowest, camera.Position().y);
        }
    };
    struct Drag {
        bool down;
        int relax; // frames with the finger up afterwards
    };
    for (const Drag d : {Drag{true, 60}, Drag{false, 60}, Drag{true, 2}, Drag{false, 2},
                         Drag{true, 2}, Drag{true, 2}}) {
        const float from = d.down ? 1900 : 20, to = d.down ? 20 : 1900;
        finger.Press({540, from});
        watch(1);
        for (int step = 1; step <= 10; ++step) {
            finger.Move({540, from + (to - from) * static_cast<float>(step) / 10});
            watch(1);
        }
        watch(40);
        finger.Release();
        watch(d.relax);
    }
    EXPECT_GE(lowest, Morphing::Morph::kMinHeightShare * sum * 0.999f);
    EXPECT_GE(narrowest, Morphing::Morph::kMinWidthShare * sum * 0.999f);
    // The drags did reach the limits.
    EXPECT_LT(lowest, Morphing::Morph::kMinHeightShare * sum * 1.01f);
    EXPECT_LT(narrowest, Morphing::Morph::kMinWidthShare * sum * 1.01f);
    EXPECT_GT(cameraLowest, 1.0f);
}

} // namespace
