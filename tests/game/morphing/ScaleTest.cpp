#include "game/Morphing/Scale.h"
#include "tests/game/morphing/ContentScene.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using MorphingTests::ContentScene;
using MorphingTests::kInputSurface;

// Keeps every value the shape source publishes.
struct ValueLog : Engine::Component {
    std::vector<glm::vec2> values;
    void Listen(Morphing::Scale& scale) { scale.ValueChangedEvent.Subscribe<&ValueLog::On>(this); }
    void On(glm::vec2 v) { values.push_back(v); }
};

std::string ScaleScene(const std::string& scaleFields = "") {
    return std::string(R"({"objects": [)") + kInputSurface +
           R"(, {"name": "Character", "components": [{"type": "Morphing.Scale")" + scaleFields +
           "}]}]}";
}

struct ScaleRun : ContentScene {
    explicit ScaleRun(const std::string& fields = "") : ContentScene(ScaleScene(fields)) {
        log = Object("Character").AddComponent<ValueLog>();
        log->Listen(scale());
        rt->RunFrame(); // first frames: the pointer is up
    }
    Morphing::Scale& scale() { return Get<Morphing::Scale>("Character"); }
    glm::vec2 Last() const { return log->values.back(); }
    // Runs frames until the value changes (the cursor reaches the drag a frame late).
    void RunUntilMoved(int limit = 5) {
        const glm::vec2 before = scale().Value();
        for (int i = 0; i < limit && scale().Value() == before; ++i) {
            rt->RunFrame();
        }
    }
    ValueLog* log = nullptr;
};

TEST(Scale, PressDragHoldAndRelease) {
    ScaleRun s;
    ASSERT_EQ(s.log->values.size(), 1u);
    EXPECT_EQ(s.Last(), glm::vec2(0, 0)); // at rest the first step stays at rest

    // The press takes no step of its own; the update in its frame has Δ = 0.
    s.touch->Press({540, 600});
    s.rt->RunFrame();
    ASSERT_EQ(s.log->values.size(), 2u);
    EXPECT_EQ(s.Last(), glm::vec2(0, 0));

    // A quarter of the screen width upwards moves the target by 1. The first step from rest
    // towards (0, 1) over 1/60 s is 1 - (7/6) k with k = 0.8466770 (see the smoothing test).
    s.touch->Move({540, 870});
    s.RunUntilMoved();
    EXPECT_NEAR(s.Last().y, 0.0122102f, 1e-5f);
    EXPECT_EQ(s.Last().x, 0.0f);

    // Held: the value settles on the target without passing it, one event per frame.
    const size_t before = s.log->values.size();
    float highest = 0;
    for (int i = 0; i < 120; ++i) {
        s.rt->RunFrame();
        highest = std::max(highest, s.Last().y);
    }
    EXPECT_EQ(s.log->values.size(), before + 120);
    EXPECT_LE(highest, 1.0f);
    EXPECT_NEAR(s.Last().y, 1.0f, 1e-3f);

    // Released: back to rest, never through it, one event per frame.
    s.touch->Release();
    float lowest = 1;
    for (int i = 0; i < 180; ++i) {
        s.rt->RunFrame();
        lowest = std::min(lowest, s.Last().y);
    }
    EXPECT_EQ(s.log->values.size(), before + 300);
    EXPECT_GE(lowest, 0.0f);
    EXPECT_NEAR(s.Last().y, 0.0f, 1e-4f);
    EXPECT_EQ(s.Last(), s.scale().Value());
}

TEST(Scale, ANewPressKeepsTheMomentumThenSettlesOnTheShapeAtThePress) {
    ScaleRun s;
    s.touch->Press({540, 600});
    s.rt->RunFrame();
    s.touch->Move({540, 870});
    s.rt->RunFrames(90);
    s.touch->Release();
    s.rt->RunFrames(6); // relaxing fast towards rest
    const float falling = s.Last().y;
    ASSERT_GT(falling, 0.3f);

    // The press takes the current shape as its target; the spring keeps its velocity, so
    // the value first goes on down, then comes back up to the shape of the press.
    s.touch->Press({300, 300});
    s.rt->RunFrame();
    const float atPress = s.Last().y;
    EXPECT_EQ(atPress, falling); // the update in the press's frame has Δ = 0
    float lowest = atPress;
    for (int i = 0; i < 180; ++i) {
        s.rt->RunFrame();
        lowest = std::min(lowest, s.Last().y);
    }
    EXPECT_LT(lowest, atPress - 0.05f);
    EXPECT_NEAR(s.Last().y, atPress, 1e-3f);
}

TEST(Scale, SensitivityComesFromTheWidthAtCreationAndIsTheSameOnBothAxes) {
    struct Case {
        const char* fields;
        glm::vec2 drag;
        glm::vec2 firstStep;
    };
    // The first step towards a target (a, b) within reach is (a, b) (1 - (7/6) k).
    const float f = 1.0f - (7.0f / 6.0f) * 0.8466770f;
    const Case cases[] = {
        {"", {270, 0}, {f, 0}},
        {"", {-135, 0}, {-0.5f * f, 0}},
        {"", {0, -270}, {0, -f}},
        {"", {135, 135}, {0.5f * f, 0.5f * f}},
        {R"(, "_screenDelta": 2)", {270, 0}, {0.5f * f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fields << " drag " << c.drag.x << ", " << c.drag.y);
        ScaleRun s(c.fields);
        // Turning the phone after creation changes nothing.
        s.rt->SetScreenSize({1920, 1080});
        s.touch->Press({500, 500});
        s.rt->RunFrame();
        s.touch->Move(glm::vec2(500, 500) + c.drag);
        s.RunUntilMoved();
        EXPECT_NEAR(s.Last().x, c.firstStep.x, 1e-5f);
        EXPECT_NEAR(s.Last().y, c.firstStep.y, 1e-5f);
    }
}

TEST(Scale, AFarDragIsChasedNoFasterThanTheSpeedLimit) {
    ScaleRun s;
    s.touch->Press({0, 500});
    s.rt->RunFrame();
    s.touch->Move({1080, 500}); // the whole width: a target 4 away
    s.RunUntilMoved();
    float fastest = 0;
    glm::vec2 previous = s.Last();
    for (int i = 0; i < 30; ++i) {
        s.rt->RunFrame();
        fastest = std::max(fastest, (s.Last().x - previous.x) * 60.0f);
        previous = s.Last();
    }
    EXPECT_LE(fastest, 10.0f);
    EXPECT_GT(fastest, 9.0f);
}

} // namespace
