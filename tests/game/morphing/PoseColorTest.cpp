/*
 * Checks that giving the guide a target pose recolours its material straight away, and that the
 * stored pose stays within length 1. The tests build a small scene from JSON, set targets on the
 * guide and read the colour back through the marker, which has only a renderer. A colour seen
 * there must therefore have reached the shared material, not a copy private to the guide. A frame
 * has to run before a target can colour anything, so the fixture runs one up front and the last
 * test leaves it out.
 */
#include "game/Morphing/Guide/PoseColor.h"
#include "engine/render/Renderer.h"
#include "tests/game/morphing/ContentScene.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using MorphingTests::ContentScene;

// The guide colours a material it shares with a marker; green for a match, red for a miss.
const char* kGuideScene = R"({"objects": [
  {"name": "Character", "components": [{"type": "Morphing.Scale"}]},
  {"name": "Guide", "components": [
    {"type": "Renderer", "_mesh": "sphere", "_material": "materials/Guide.json"},
    {"type": "Morphing.Guide.PoseColor", "_playerScale": "Character", "_renderer": "Guide",
     "_winLoseColor": {"keys": [{"position": 0, "color": [0, 1, 0]},
                                {"position": 1, "color": [1, 0, 0, 0.5]}]}}]},
  {"name": "Marker", "components": [
    {"type": "Renderer", "_material": "materials/Guide.json"}]}
]})";

struct GuideScene : ContentScene {
    GuideScene()
        : ContentScene(kGuideScene, {{"materials/Guide.json", R"({"color": [1, 1, 1]})"}}) {
        rt->RunFrame();
    }
    Morphing::Guide::PoseColor& color() { return Get<Morphing::Guide::PoseColor>("Guide"); }
    Engine::Color Shown() { return Get<Engine::Renderer>("Marker").SharedMaterial()->MainColor(); }
};

void ExpectColor(const Engine::Color& got, const Engine::Color& want) {
    EXPECT_NEAR(got.r, want.r, 1e-4f);
    EXPECT_NEAR(got.g, want.g, 1e-4f);
    EXPECT_NEAR(got.b, want.b, 1e-4f);
    EXPECT_NEAR(got.a, want.a, 1e-4f);
}

TEST(PoseColor, ANewTargetColoursTheSharedMaterialAtOnce) {
    GuideScene s;
    const Engine::Color green{0, 1, 0, 1};
    // The green key gives no alpha, which counts as 1, so halfway to red's 0.5 the alpha is 0.75.
    const Engine::Color middle{0.5f, 0.5f, 0, 0.75f};
    const Engine::Color red{1, 0, 0, 0.5f};
    struct Case {
        glm::vec2 target;
        Engine::Color want;
    };
    // The player's pose is (0, 0); squared distance / 0.1 is the gradient position.
    const Case cases[] = {
        {{0, 0}, green},
        {{std::sqrt(0.05f), 0}, middle}, // half of _maxError
        {{0, -std::sqrt(0.05f)}, middle},
        {{std::sqrt(0.1f), 0}, red}, // exactly _maxError: the end already
        {{0.5f, 0.5f}, red},         // beyond: clamped to the end
        {{0.1f, 0}, {0.1f, 0.9f, 0, 0.95f}},
    };
    // All cases share one scene and no frame runs between setting and checking, so each target
    // must replace the previous colour by itself. The last case steps back from the red end: 0.01
    // / 0.1 = 0.1, giving red 0.1, green 0.9 and alpha 1 - 0.1 * 0.5 = 0.95.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << ", " << c.target.y);
        s.color().SetTarget(c.target);
        ExpectColor(s.Shown(), c.want);
        // The guide's own renderer uses that very material.
        EXPECT_EQ(s.Get<Engine::Renderer>("Guide").SharedMaterial(),
                  s.Get<Engine::Renderer>("Marker").SharedMaterial());
    }
}

TEST(PoseColor, TargetsAreLimitedToTheUnitDisc) {
    GuideScene s;
    struct Case {
        glm::vec2 target, limited;
    };
    // Too long a target is scaled, not cut per axis: (3, 4) has length 5 and becomes (0.6, 0.8),
    // where a cut would give (1, 1). Targets on the edge or inside stay as they are.
    const Case cases[] = {
        {{2, 0}, {1, 0}},
        {{0, -5}, {0, -1}},
        {{3, 4}, {0.6f, 0.8f}},
        {{0.6f, 0.8f}, {0.6f, 0.8f}},
        {{0.5f, -0.5f}, {0.5f, -0.5f}},
    };
    for (const Case& c : cases) {
        s.color().SetTarget(c.target);
        EXPECT_NEAR(s.color().TargetPose().x, c.limited.x, 1e-6f);
        EXPECT_NEAR(s.color().TargetPose().y, c.limited.y, 1e-6f);
    }
}

TEST(PoseColor, ATargetBeforeTheFirstFrameColoursNothingYet) {
    // Built without GuideScene, whose constructor would already run the first frame.
    ContentScene s(kGuideScene, {{"materials/Guide.json", R"({"color": [1, 1, 1]})"}});
    auto& color = s.Get<Morphing::Guide::PoseColor>("Guide");
    color.SetTarget({1, 0});
    ExpectColor(s.Get<Engine::Renderer>("Marker").SharedMaterial()->MainColor(), {1, 1, 1, 1});
    s.rt->RunFrame();
    // Set again after the frame, so the test leaves open whether the earlier target would have
    // been applied. Position 1 / 0.1 = 10 is clamped to the red end.
    color.SetTarget({1, 0});
    ExpectColor(s.Get<Engine::Renderer>("Marker").SharedMaterial()->MainColor(), {1, 0, 0, 0.5f});
}

} // namespace
