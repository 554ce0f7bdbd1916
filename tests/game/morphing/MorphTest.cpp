#include "game/Morphing/Morph.h"
#include "game/Morphing/Scale.h"
#include "tests/game/morphing/ContentScene.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using MorphingTests::ContentScene;
using MorphingTests::kInputSurface;

std::string BodyScene(const char* bodyScale) {
    return std::string(R"({"objects": [)") + kInputSurface + R"(,
      {"name": "Character", "components": [{"type": "Morphing.Scale"}], "children": [
        {"name": "Body", "transform": {"position": [0.4, 9, -2], "scale": )" +
           bodyScale + R"(},
         "components": [{"type": "Morphing.Morph", "_scale": "Character"}]}]}]})";
}

TEST(Morph, SetWidthKeepsTheSumAndStandsTheBodyOnItsParentsOrigin) {
    ContentScene s(BodyScene("[0.5, 2, 7]"));
    s.rt->RunFrame();
    auto& morph = s.Get<Morphing::Morph>("Character/Body");
    EXPECT_FLOAT_EQ(morph.StartVolume(), 2.5f);
    Engine::Transform& body = s.Object("Character/Body").GetTransform();
    // Width and height keep at least a twentieth and a fifth of the sum: 0.125 and 0.5.
    const float cases[][2] = {{0.7f, 0.7f}, {0.0f, 0.125f}, {-0.5f, 0.125f},
                              {2.0f, 2.0f}, {2.5f, 2.0f},   {3.0f, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        morph.SetWidth(c[0]);
        const float width = c[1];
        EXPECT_FLOAT_EQ(body.LocalScale().x, width);
        EXPECT_FLOAT_EQ(body.LocalScale().y, 2.5f - width);
        EXPECT_EQ(body.LocalScale().z, 0.3f);
        EXPECT_EQ(body.LocalPosition(), glm::vec3(0, body.LocalScale().y * 0.5f, 0));
    }
}

// Drags from the rest pose and holds until the value has settled on the target.
struct Case {
    const char* bodyScale;
    float dragPixels; // upwards; 270 px (a quarter of the width) is one unit of shape value
    float width, height;
};

TEST(Morph, FollowsTheVerticalShapeValueKeepingWidthPlusHeight) {
    const Case cases[] = {
        // The worked example: a (1, 1) body has _startVolume 2.
        {"[1, 1, 1]", 0, 0.5f, 1.5f},
        {"[1, 1, 1]", 270, 0.1f, 1.9f}, // would be 0 wide: the narrowest body instead
        {"[1, 1, 1]", -270, 1.0f, 1.0f},
        // Beyond the limits the body keeps them: y = 2 would mirror it, y = -4 would give
        // it a negative height.
        {"[1, 1, 1]", 540, 0.1f, 1.9f},
        {"[1, 1, 1]", -1080, 1.6f, 0.4f},
        // A (0.5, 2) body keeps 2.5 whatever the value.
        {"[0.5, 2, 1]", 0, 0.625f, 1.875f},
        {"[0.5, 2, 1]", 135, 0.3125f, 2.1875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bodyScale << " drag " << c.dragPixels);
        ContentScene s(BodyScene(c.bodyScale));
        s.rt->RunFrame();
        s.touch->Press({540, 1200});
        s.rt->RunFrame();
        s.touch->Move({540, 1200 + c.dragPixels});
        s.rt->RunFrames(240);
        const Engine::Transform& body = s.Object("Character/Body").GetTransform();
        EXPECT_NEAR(body.LocalScale().x, c.width, 2e-3f);
        EXPECT_NEAR(body.LocalScale().y, c.height, 2e-3f);
        EXPECT_NEAR(body.LocalScale().x + body.LocalScale().y,
                    s.Get<Morphing::Morph>("Character/Body").StartVolume(), 1e-5f);
        EXPECT_EQ(body.LocalScale().z, 0.3f);
        // Whatever the scene placed there: x and z go to 0, the bottom stays on the origin.
        EXPECT_EQ(body.LocalPosition().x, 0.0f);
        EXPECT_EQ(body.LocalPosition().z, 0.0f);
        EXPECT_FLOAT_EQ(body.LocalPosition().y, body.LocalScale().y * 0.5f);
    }
}

TEST(Morph, IgnoresTheHorizontalPartOfTheShape) {
    ContentScene s(BodyScene("[1, 1, 1]"));
    s.rt->RunFrame();
    s.touch->Press({100, 1200});
    s.rt->RunFrame();
    s.touch->Move({640, 1200}); // two units sideways
    s.rt->RunFrames(240);
    ASSERT_GT(s.Get<Morphing::Scale>("Character").Value().x, 1.9f);
    const Engine::Transform& body = s.Object("Character/Body").GetTransform();
    EXPECT_NEAR(body.LocalScale().x, 0.5f, 1e-6f);
    EXPECT_NEAR(body.LocalScale().y, 1.5f, 1e-6f);
}

} // namespace
