#include "engine/render/Color.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Engine::Color;

TEST(Contrast, RatiosAsReadersMeasureThem) {
    struct Case {
        Color a, b;
        float ratio;
    };
    const float grey = 0x77 / 255.0f;
    const Case cases[] = {
        {{1, 1, 1, 1}, {0, 0, 0, 1}, 21.0f},
        {{0, 0, 0, 1}, {1, 1, 1, 1}, 21.0f}, // either order
        {{0.3f, 0.6f, 0.2f, 1}, {0.3f, 0.6f, 0.2f, 1}, 1.0f},
        {{grey, grey, grey, 1}, {1, 1, 1, 1}, 4.48f}, // just short of enough for text
        {{1, 0, 0, 1}, {1, 1, 1, 1}, 4.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Engine::ContrastRatio(c.a, c.b), c.ratio, 0.01f);
    }
    const Color half = Engine::Over({0, 0, 0, 0.5f}, {1, 1, 1, 1});
    EXPECT_FLOAT_EQ(half.r, 0.5f);
    EXPECT_FLOAT_EQ(half.a, 1.0f);
}

// What is directly behind a label's glyphs: its own rim when it has an opaque one, else the
// nearest element above it with an opaque image (a button under its caption); none when the
// world shows through.
std::optional<Color> Behind(const Engine::SceneObject& o, const Engine::Label& label) {
    if (label.HasOutline() && label.OutlineColor().a >= 0.99f && label.OutlineWidth() >= 2) {
        return label.OutlineColor();
    }
    for (const Engine::Transform* t = o.GetTransform().Parent(); t != nullptr; t = t->Parent()) {
        if (const auto* image = t->GetSceneObject().GetComponent<Engine::Image>();
            image != nullptr && image->GetColor().a >= 0.99f) {
            return image->GetColor();
        }
    }
    return std::nullopt;
}

// Every text of the interface, shown or not yet shown, in a tutorial (with its help line)
// and a level: at least 4.5 : 1 against what is directly behind it, over any sky.
TEST(HudContrast, EveryTextReadsAgainstWhatIsDirectlyBehindIt) {
    for (const char* sceneName : {"Tutorial1", "Level1"}) {
        SCOPED_TRACE(sceneName);
        TestSupport::TestRuntime rt(TestSupport::BundledContent());
        rt->Store().SetInt("LevelId", TestSupport::BundledLevelId(sceneName));
        ASSERT_TRUE(rt->LoadSceneNow(0));
        rt->RunFrames(3);
        ASSERT_EQ(rt->ActiveSceneName(), sceneName);
        int labels = 0;
        for (const auto& o : rt->ActiveScene().Objects()) {
            const auto* label = o->GetComponent<Engine::Label>();
            if (label == nullptr) {
                continue;
            }
            ++labels;
            const std::optional<Color> behind = Behind(*o, *label);
            ASSERT_TRUE(behind.has_value()) << o->Name() << " has nothing of its own behind it";
            // A see-through rim or backing is only as dark as the sky it lets through.
            for (const Color sky : {Color{1, 1, 1, 1}, Color{0.33f, 0.56f, 0.9f, 1}}) {
                const Color under = Engine::Over(*behind, sky);
                const Color text = Engine::Over(label->GetColor(), under);
                EXPECT_GE(Engine::ContrastRatio(text, under), 4.5f) << o->Name();
            }
        }
        EXPECT_GE(labels, 9);
    }
}

} // namespace
