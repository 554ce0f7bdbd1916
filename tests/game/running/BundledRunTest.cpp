#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/SimulatedInput.h"
#include "engine/plugins/PathFollower.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/Running/ShiftChannel.h"
#include "game/Shared/LevelInfo.h"
#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Shared::LevelInfo;

Engine::SceneObject& Find(Engine::Runtime& rt, std::string_view path) {
    return TestSupport::FindObject(rt, std::string(path));
}

// The bundled game from its bootstrap scene, in level 1, with a finger.
class BundledShiftingTest : public ::testing::Test {
public:
    explicit BundledShiftingTest(glm::ivec2 screen = {1080, 1920})
        : rt(TestSupport::BundledContent(), {}, screen) {}
    void SetUp() override {
        finger = &TestSupport::UseFinger(*rt);
        rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
        ASSERT_TRUE(rt->LoadSceneNow(0));
        rt->RunFrames(3);
        ASSERT_EQ(rt->ActiveSceneName(), "Level1");
    }
    float X() { return Find(*rt, "Character/Shifter").GetTransform().Position().x; }
    glm::vec2 Screen() { return glm::vec2(rt->ScreenSize()); }
    // Presses in the middle of the screen (which starts the level) and holds.
    void Press() {
        at = Screen() * glm::vec2(0.5f, 0.4f);
        finger->Press(at);
        rt->RunFrame();
    }
    // Moves the finger over `frames` frames, then holds it for one more: the input hands
    // the cursor on a frame after the finger moved.
    void DragBy(glm::vec2 d, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            at += d / static_cast<float>(frames);
            finger->Move(at);
            rt->RunFrame();
        }
        rt->RunFrame();
    }

    TestSupport::TestRuntime rt;
    Engine::SimulatedInput* finger = nullptr;
    glm::vec2 at{0};
};

TEST_F(BundledShiftingTest, DragShiftsByScreenWidthAndBackAgain) {
    Press();
    EXPECT_TRUE(rt.log->Contains("Level start"));
    rt->RunFrames(3);
    EXPECT_FLOAT_EQ(X(), 0.0f);        // a press alone never moves
    DragBy({Screen().x * 0.1f, 0}, 4); // a tenth of the width: 0.6 with a speed of 6
    EXPECT_NEAR(X(), 0.6f, 1e-4f);
    DragBy({0, 300}, 3); // vertical: no shift
    EXPECT_NEAR(X(), 0.6f, 1e-4f);
    DragBy({-Screen().x * 0.1f, 0}, 2);
    EXPECT_NEAR(X(), 0.0f, 1e-4f);
    // Released, the finger moves the cursor no more: no shift.
    finger->Release();
    rt->RunFrame();
    finger->Move(at + glm::vec2(200, 0));
    rt->RunFrames(2);
    EXPECT_NEAR(X(), 0.0f, 1e-4f);
}

TEST_F(BundledShiftingTest, ShiftStopsAtTheCorridorAndLeavesItAtOnce) {
    // The corridor spans the track and the dead zones beside it; with the zones out of the
    // way the drag can reach its border.
    Find(*rt, "DeadZoneLeft").SetActive(false);
    Press();
    finger->Release();
    rt->RunFrame();
    for (int swipe = 0; swipe < 2; ++swipe) { // two swipes across the drag area: 10.8 left
        at = Screen() * glm::vec2(0.94f, 0.4f);
        finger->Press(at);
        rt->RunFrame();
        DragBy({-Screen().x * 0.88f, 0}, 6);
        finger->Release();
        rt->RunFrame();
    }
    EXPECT_FLOAT_EQ(X(), -6.0f);
    const auto* channel = Find(*rt, "Character/Shifter").GetComponent<Running::ShiftChannel>();
    ASSERT_NE(channel, nullptr);
    EXPECT_FLOAT_EQ(channel->LeftBorder(), -6.0f);
    // Nothing beyond the border is stored: dragging back moves away from it at once.
    at = Screen() * glm::vec2(0.5f, 0.4f);
    finger->Press(at);
    rt->RunFrame();
    DragBy({Screen().x * 0.05f, 0}, 1);
    EXPECT_NEAR(X(), -5.7f, 1e-4f);
}

// The level ends while a drag is under way: that drag and every later one shift nothing.
void ExpectNoShiftAfter(BundledShiftingTest& t, void (*end)());

TEST_F(BundledShiftingTest, CompletionStopsTheShiftForGood) {
    ExpectNoShiftAfter(*this, &LevelInfo::LevelComplete);
}

TEST_F(BundledShiftingTest, FailureStopsTheShiftForGood) {
    ExpectNoShiftAfter(*this, &LevelInfo::LevelFailed);
}

// A second finger on the surface raises the pressed event again while the first is held;
// the level's end must still leave no drag handler behind.
TEST_F(BundledShiftingTest, ASecondFingerLeavesNoDragBehindAfterTheEnd) {
    Press();
    finger->Press(at, 1); // where the first one is, so the cursor does not jump
    rt->RunFrame();
    DragBy({Screen().x * 0.05f, 0}, 2); // the held step follows the first finger
    const float before = X();
    EXPECT_NEAR(before, 0.3f, 1e-4f); // one shift per movement, not one per press
    LevelInfo::LevelFailed();
    DragBy({Screen().x * 0.1f, 0}, 3);
    EXPECT_EQ(X(), before);
}

class NarrowScreenShiftingTest : public BundledShiftingTest {
protected:
    NarrowScreenShiftingTest() : BundledShiftingTest({540, 960}) {}
};

TEST_F(NarrowScreenShiftingTest, TheSameFractionOfTheWidthShiftsTheSame) {
    Press();
    DragBy({54, 0}, 2); // a tenth of a 540 pixel screen
    EXPECT_NEAR(X(), 0.6f, 1e-4f);
}

void ExpectNoShiftAfter(BundledShiftingTest& t, void (*end)()) {
    t.Press();
    t.DragBy({t.Screen().x * 0.05f, 0}, 2);
    const float before = t.X();
    EXPECT_NEAR(before, 0.3f, 1e-4f);
    end();
    t.DragBy({t.Screen().x * 0.1f, 0}, 3);
    EXPECT_EQ(t.X(), before);
    t.finger->Release();
    t.rt->RunFrame();
    t.Press();
    t.DragBy({t.Screen().x * 0.1f, 0}, 3);
    EXPECT_EQ(t.X(), before);
}

// ---- the two bundled scripts, as the program plays them ----

// The log's messages in order, from a log file of "level<TAB>message[<TAB>object]" lines.
std::vector<std::string> Messages(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        const size_t b = line.find('\t', a + 1);
        out.push_back(line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    }
    return out;
}

void ExpectInOrder(const std::vector<std::string>& messages,
                   const std::vector<std::string>& expected) {
    size_t from = 0;
    for (const std::string& e : expected) {
        size_t i = from;
        while (i < messages.size() && messages[i] != e) {
            ++i;
        }
        ASSERT_LT(i, messages.size()) << "missing, or out of order: " << e;
        from = i + 1;
    }
}

// Plays a script of level 1 from the bootstrap scene, with a saved game at that level.
std::string Play(const TestSupport::TempDir& dir, const std::string& script) {
    const auto log = dir.Path() / "log.txt";
    TestSupport::SaveLevelId(dir.Path() / "data", TestSupport::BundledLevelId("Level1"));
    const TestSupport::ProgramResult run = TestSupport::RunRunner(
        {"play", "--headless", "--input",
         (TestSupport::BundledContent() / "input" / script).string(), "--data-dir",
         (dir.Path() / "data").string(), "--log-file", log.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return TestSupport::ReadFile(log);
}

TEST(BundledScripts, FinishAndNextRunsLevelOneToItsEndAndStartsLevelTwo) {
    TestSupport::TempDir dir;
    const std::string one = std::to_string(TestSupport::BundledLevelId("Level1"));
    const std::string two = std::to_string(TestSupport::BundledLevelId("Level2"));
    const auto messages = Messages(Play(dir, "finish-and-next.json"));
    ExpectInOrder(messages,
                  {"Level start " + one, "Level start", "Finish reached", "Level completed",
                   "Finish level complete", "Next level " + two, "Level start " + two});
    EXPECT_NE(
        TestSupport::ReadFile(dir.Path() / "data" / "settings.json").find("\"LevelId\": " + two),
        std::string::npos);
}

TEST(BundledScripts, DeadZoneRestartFailsShowsThePanelAndRestartsTheSameLevel) {
    TestSupport::TempDir dir;
    const std::string text = Play(dir, "dead-zone-restart.json");
    EXPECT_NE(text.find("warning\tDead zone reached, DeadZoneRight"), std::string::npos) << text;
    const std::string one = "Level start " + std::to_string(TestSupport::BundledLevelId("Level1"));
    ExpectInOrder(Messages(text),
                  {one, "Level start", "Dead zone reached, DeadZoneRight", "Restart level", one});

    // The same script in process, to see the fail panel open before its button is pressed.
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
    Engine::InputSystem::Current()->SetDevice(
        std::make_unique<Engine::ScriptedInput>(Engine::InputScript::Load(
            TestSupport::BundledContent() / "input" / "dead-zone-restart.json")));
    ASSERT_TRUE(rt->LoadSceneNow(0));
    while (!rt.log->Contains("Dead zone reached, DeadZoneRight") && !rt->QuitRequested()) {
        rt->RunFrame();
    }
    rt->RunFrame();
    const Engine::SceneObject* character = &Find(*rt, "Character");
    const float stoppedAt = Find(*rt, "Character").GetComponent<Engine::PathFollower>()->Distance();
    rt->RunFrames(61); // the panel's content waits a second
    EXPECT_TRUE(Find(*rt, "Interface/FailPanel/RestartButton").ActiveSelf());
    EXPECT_EQ(Find(*rt, "Character").GetComponent<Engine::PathFollower>()->Distance(), stoppedAt);
    while (!rt->QuitRequested()) {
        rt->RunFrame();
    }
    EXPECT_TRUE(rt.log->Contains("Restart level"));
    EXPECT_EQ(rt->ActiveSceneName(), "Level1");
    EXPECT_NE(&Find(*rt, "Character"), character); // a fresh scene
    EXPECT_FALSE(Find(*rt, "Interface/FailPanel/RestartButton").ActiveSelf());
}

// The character's sideways place and its body's shape in every frame of a bundled script.
std::vector<glm::vec4> XAndShapeUnder(const std::string& script, int frames) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
    Engine::InputSystem::Current()->SetDevice(std::make_unique<Engine::ScriptedInput>(
        Engine::InputScript::Load(TestSupport::BundledContent() / "input" / script)));
    EXPECT_TRUE(rt->LoadSceneNow(0));
    std::vector<glm::vec4> seen;
    for (int i = 0; i < frames; ++i) {
        rt->RunFrame();
        if (rt->ActiveSceneName() == "Level1") {
            const float x = Find(*rt, "Character/Shifter").GetTransform().Position().x;
            const glm::vec3 shape =
                Find(*rt, "Character/Shifter/Jumper/Rotor/Body").GetTransform().LocalScale();
            seen.emplace_back(x, shape);
        }
    }
    return seen;
}

TEST(ScriptedSecondFinger, ASecondFingerDuringTheStretchChangesNeitherPlaceNorShape) {
    const auto alone = XAndShapeUnder("stretch-up.json", 100);
    const auto withSecond = XAndShapeUnder("stretch-up-second-finger.json", 100);
    ASSERT_EQ(alone.size(), withSecond.size());
    ASSERT_FALSE(alone.empty());
    EXPECT_GT(alone.back().z, alone.front().z * 1.2f); // the stretch did make it taller
    for (size_t i = 0; i < alone.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(alone[i].x, withSecond[i].x) << "sideways place";
        EXPECT_EQ(alone[i].y, withSecond[i].y) << "width";
        EXPECT_EQ(alone[i].z, withSecond[i].z) << "height";
    }
}

// Level 2 played with a body as wide as the level's widest pose against the right wall,
// then far wider against the left one: the walls hold, and nothing reaches a dead zone.
TEST(ScriptedLevelTwo, TheWallsHoldForEveryShape) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level2"));
    Engine::InputSystem::Current()->SetDevice(std::make_unique<Engine::ScriptedInput>(
        Engine::InputScript::Load(TestSupport::BundledContent() / "input" / "level2-walls.json")));
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(2);
    ASSERT_EQ(rt->ActiveSceneName(), "Level2");
    auto innerFace = [&](const char* wall) {
        const Engine::Transform& t = Find(*rt, wall).GetTransform();
        const float half = t.LocalScale().x * 0.5f;
        return t.Position().x > 0 ? t.Position().x - half : t.Position().x + half;
    };
    const float right = innerFace("WallRight");
    const float left = innerFace("WallLeft");
    const Engine::Transform& wallT = Find(*rt, "WallRight").GetTransform();
    const float wallStart = wallT.Position().z - wallT.LocalScale().z * 0.5f;
    const float wallEnd = wallT.Position().z + wallT.LocalScale().z * 0.5f;
    const float radius =
        Find(*rt, "Character/Shifter").GetComponent<Running::ShiftChannel>()->LogRadius();

    float rightEdge = -100, leftEdge = 100, widestAtRight = 0, widestAtLeft = 0;
    bool centreInside = true;
    while (!rt->QuitRequested()) {
        rt->RunFrame();
        if (rt->ActiveSceneName() != "Level2") {
            break;
        }
        const Engine::Transform& body =
            Find(*rt, "Character/Shifter/Jumper/Rotor/Body").GetTransform();
        const glm::vec3 p = body.Position();
        const float half = body.LocalScale().x * 0.5f;
        if (p.z < wallStart || p.z > wallEnd) {
            continue;
        }
        centreInside = centreInside && p.x < right && p.x > left;
        if (p.x > 0) {
            rightEdge = std::max(rightEdge, p.x + half);
            if (p.x + half > right - 0.1f) {
                widestAtRight = std::max(widestAtRight, half);
            }
        } else {
            leftEdge = std::min(leftEdge, p.x - half);
            widestAtLeft = std::max(widestAtLeft, half);
        }
    }
    EXPECT_FALSE(rt.log->Contains("Dead zone reached, DeadZoneLeft"));
    EXPECT_FALSE(rt.log->Contains("Dead zone reached, DeadZoneRight"));
    EXPECT_TRUE(rt.log->Contains("Finish reached"));
    EXPECT_TRUE(centreInside);
    // As wide as the level's widest pose (the one it asks for here), pressed against the
    // right wall without going into it by more than a frame's drag.
    EXPECT_NEAR(widestAtRight, radius, 0.01f);
    EXPECT_NEAR(rightEdge, right, 0.1f);
    // Far wider than any pose at the left wall: into it, but not through it.
    EXPECT_GT(widestAtLeft, radius + 0.2f);
    EXPECT_LT(leftEdge, left);
}

} // namespace
