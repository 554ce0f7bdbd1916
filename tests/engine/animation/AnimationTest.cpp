#include "engine/animation/Animation.h"
#include "engine/core/Time.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

using Engine::Animation;
using Engine::AnimationClip;

AnimationClip Clip(std::string name, float length,
                   std::vector<AnimationClip::PositionKey> keys = {}) {
    AnimationClip c;
    c.name = std::move(name);
    c.length = length;
    c.positionKeys = std::move(keys);
    return c;
}

class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() {
        rt->CreateScene("S");
        object = &rt->CreateObject("Text");
        object->GetTransform().SetLocalPosition({10, 20, 0});
        animation = object->AddComponent<Animation>();
        // 0.5 s up by 60, then 0.5 s held there.
        animation->AddClip(Clip("Fly", 1, {{0, {0, 0, 0}}, {0.5f, {0, 60, 0}}}));
        animation->AddClip(Clip("Blink", 0.25f));
    }
    TestSupport::TestRuntime rt;
    Engine::SceneObject* object = nullptr;
    Animation* animation = nullptr;
};

TEST_F(AnimationTest, DefaultClipPlaysOnceForItsLength) {
    ASSERT_NE(animation->DefaultClip(), nullptr);
    EXPECT_EQ(animation->DefaultClip()->name, "Fly");
    EXPECT_FALSE(animation->IsPlaying());
    rt->RunFrame();
    const float start = Engine::Time::GameTime();
    ASSERT_TRUE(animation->Play());
    EXPECT_TRUE(animation->IsPlaying("Fly"));
    EXPECT_FALSE(animation->IsPlaying("Blink"));
    std::vector<float> heights;
    while (Engine::Time::GameTime() - start < 1.5f) {
        rt->RunFrame();
        heights.push_back(object->GetTransform().LocalPosition().y);
        const float elapsed = Engine::Time::GameTime() - start;
        EXPECT_EQ(animation->IsPlaying(), elapsed < 1.0f) << elapsed;
    }
    // Linear up to the last key, then held; x and z untouched.
    EXPECT_NEAR(heights[14], 20 + 60 * (14.0f / 60) / 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(heights.back(), 80);
    EXPECT_EQ(object->GetTransform().LocalPosition().x, 10);
}

TEST_F(AnimationTest, NamedClipsAndUnknownNames) {
    animation->SetDefaultClip("Blink");
    EXPECT_EQ(animation->DefaultClip()->name, "Blink");
    EXPECT_TRUE(animation->Play());
    EXPECT_TRUE(animation->IsPlaying("Blink"));
    EXPECT_FALSE(animation->Play("Spin"));
    EXPECT_TRUE(rt.log->Contains("Animation has no clip 'Spin'"));
    animation->SetDefaultClip("Gone");
    EXPECT_FALSE(animation->Play());
    animation->Stop();
    EXPECT_FALSE(animation->IsPlaying());
    // A clip without keys leaves the object where it is.
    EXPECT_EQ(object->GetTransform().LocalPosition(), glm::vec3(10, 20, 0));
}

TEST_F(AnimationTest, HidingTheObjectStopsTheClip) {
    animation->Play("Fly");
    rt->RunFrames(3);
    object->SetActive(false);
    EXPECT_FALSE(animation->IsPlaying());
}

} // namespace
