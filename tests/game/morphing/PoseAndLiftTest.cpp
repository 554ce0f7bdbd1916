#include "engine/animation/Animator.h"
#include "game/Morphing/FlyDoll.h"
#include "game/Morphing/Scale.h"
#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/morphing/ContentScene.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using MorphingTests::ContentScene;
using MorphingTests::kInputSurface;
using Shared::GameInput;
using Shared::LevelInfo;

// Starts the level from within the delivery of the first press, as the start gate does.
struct Gate : Engine::Component {
    int starts = 0;
    void Open() { GameInput::CursorPressedEvent.Subscribe<&Gate::OnPressed>(this); }
    void OnPressed(glm::vec2) {
        GameInput::CursorPressedEvent.Unsubscribe<&Gate::OnPressed>(this);
        ++starts;
        LevelInfo::LevelStart();
    }
};

// Moves its object forward in every frame's update.
struct Walker : Engine::Component {
    void OnFrame() override {
        GetTransform().SetPosition(GetTransform().Position() + glm::vec3(0, 0, 0.1f));
    }
};

const char* kAnimator = R"({"type": "Animator",
    "_floats": [{"name": "Vertical"}, {"name": "Horizontal"}],
    "_bools": [{"name": "Pressed"}, {"name": "Started"}]})";

std::string CharacterScene(const std::string& animator = kAnimator,
                           const char* rotation = "[0, 0, 0]") {
    return std::string(R"({"objects": [)") + kInputSurface + R"(,
      {"name": "Character", "transform": {"position": [0, 1, 0], "rotation": )" +
           rotation + R"(}, "components": [{"type": "Morphing.Scale"}, )" + animator + R"(,
        {"type": "Morphing.CharacterPose", "_scale": "Character", "_animator": "Character"},
        {"type": "Morphing.FlyDoll"}]}]})";
}

struct CharacterRun : ContentScene {
    explicit CharacterRun(bool withGate = true, const std::string& scene = CharacterScene())
        : ContentScene(scene) {
        gate = Object("Character").AddComponent<Gate>();
        if (withGate) {
            gate->Open();
        }
        rt->RunFrame();
    }
    Engine::Animator& animator() { return Get<Engine::Animator>("Character"); }
    bool Pressed() { return animator().GetBool("Pressed"); }
    bool Started() { return animator().GetBool("Started"); }
    // A press that drags upwards by a quarter of the width and holds.
    void DragUp(int holdFrames) {
        touch->Press({540, 800});
        rt->RunFrame();
        touch->Move({540, 1070});
        rt->RunFrames(holdFrames);
    }
    void Release(int frames) {
        touch->Release();
        rt->RunFrames(frames);
    }
    Gate* gate = nullptr;
};

TEST(CharacterPose, TheShapeReachesTheAnimatorBeforeTheLevelStarts) {
    CharacterRun s(false);
    s.DragUp(30);
    EXPECT_EQ(s.gate->starts, 0);
    const glm::vec2 value = s.Get<Morphing::Scale>("Character").Value();
    EXPECT_GT(value.y, 0.5f);
    EXPECT_EQ(s.animator().GetFloat("Vertical"), value.y);
    EXPECT_EQ(s.animator().GetFloat("Horizontal"), value.x);
    // The press state waits for the level start.
    EXPECT_FALSE(s.Pressed());
    EXPECT_FALSE(s.Started());
}

TEST(CharacterPose, PressStateFollowsFromTheSecondPressUntilTheFinish) {
    CharacterRun s;
    // The first press starts the level; handlers attached during its delivery miss it.
    s.DragUp(10);
    EXPECT_EQ(s.gate->starts, 1);
    EXPECT_TRUE(s.Started());
    EXPECT_FALSE(s.Pressed());
    s.Release(2);
    EXPECT_FALSE(s.Pressed());

    s.DragUp(3);
    EXPECT_TRUE(s.Pressed());
    s.Release(1);
    EXPECT_FALSE(s.Pressed());
    s.DragUp(3);
    EXPECT_TRUE(s.Pressed());

    // A failure changes nothing here.
    LevelInfo::LevelFailed();
    EXPECT_TRUE(s.Started());
    s.Release(1);
    EXPECT_FALSE(s.Pressed());

    // After the finish "Pressed" keeps its last value and the shape still goes through.
    s.DragUp(3);
    ASSERT_TRUE(s.Pressed());
    LevelInfo::FinishReached();
    EXPECT_FALSE(s.Started());
    s.Release(30);
    EXPECT_TRUE(s.Pressed());
    EXPECT_EQ(s.animator().GetFloat("Vertical"), s.Get<Morphing::Scale>("Character").Value().y);
}

TEST(CharacterPose, SetsVerticalBeforeHorizontal) {
    // With no parameters declared, the animator names each one as it is first set.
    CharacterRun s(false, CharacterScene(R"({"type": "Animator"})"));
    const auto& entries = s.rt.log->entries;
    const int vertical = s.rt.log->IndexOf("Animator has no float parameter 'Vertical'");
    const int horizontal = s.rt.log->IndexOf("Animator has no float parameter 'Horizontal'");
    ASSERT_GE(vertical, 0);
    ASSERT_GE(horizontal, 0);
    EXPECT_LT(vertical, horizontal);
    EXPECT_EQ(entries[static_cast<size_t>(vertical)].context, "Character");
}

TEST(FlyDoll, LiftsFromTheSecondPressAndSettlesOnRelease) {
    CharacterRun s;
    auto& doll = s.Get<Morphing::FlyDoll>("Character");
    const Engine::Transform& t = s.Object("Character").GetTransform();

    s.DragUp(30); // the press that starts the level does not lift
    EXPECT_EQ(t.Position(), glm::vec3(0, 1, 0));
    s.Release(5);

    s.touch->Press({540, 800});
    s.rt->RunFrame();
    // One smoothing step from 0 towards 0.1 with T = 0.1 over 1/60 s (see the smoothing test).
    EXPECT_NEAR(doll.CurrentHeight().y, 0.0044459f, 1e-6f);
    EXPECT_NEAR(t.Position().y, 1.0044459f, 1e-6f);
    s.rt->RunFrames(60);
    EXPECT_NEAR(t.Position().y, 1.1f, 1e-4f);

    s.Release(60);
    EXPECT_NEAR(t.Position().y, 1.0f, 1e-4f);

    // Neither failure nor finish switches the lift off.
    LevelInfo::LevelFailed();
    LevelInfo::FinishReached();
    s.touch->Press({540, 800});
    s.rt->RunFrames(60);
    EXPECT_NEAR(t.Position().y, 1.1f, 1e-4f);
}

TEST(FlyDoll, LiftsAlongItsOwnUpOnTopOfOtherMovement) {
    // Turned 90 degrees about z: the object's up is world -x.
    CharacterRun s(true, CharacterScene(kAnimator, "[0, 0, 90]"));
    const Engine::Transform& t = s.Object("Character").GetTransform();
    const glm::vec3 up = t.Up();
    ASSERT_NEAR(glm::length(up - glm::vec3(-1, 0, 0)), 0.0f, 1e-5f);
    s.DragUp(1);
    s.Release(1);
    s.Object("Character").AddComponent<Walker>();
    const glm::vec3 start = t.Position();
    s.touch->Press({540, 800});
    s.rt->RunFrames(60);
    // 60 frames of walking (0.1 each) plus the settled lift of 0.1 along the object's up.
    const glm::vec3 expected = start + glm::vec3(0, 0, 6.0f) + up * 0.1f;
    EXPECT_NEAR(glm::distance(t.Position(), expected), 0.0f, 1e-3f);
}

} // namespace
