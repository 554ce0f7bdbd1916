#include "engine/core/Time.h"
#include "engine/host/Headless.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Engine::InputScript;
using Engine::InputSystem;

// A replayed run's host restarts before the frames the script names (twice before one
// frame, and once after the last frame, before the run stops), and a recording of that
// run writes the same restarts where a replay finds them again.
TEST(LevelRestart, AReplayRestartsBeforeTheNamedFramesAndIsRecordedSo) {
    TestSupport::TempDir content;
    content.Write("project.json", R"({"scenes": ["scenes/A.json"]})");
    content.Write("scenes/A.json", R"({"objects": []})");
    TestSupport::TestRuntime rt(content.Path());
    const InputScript script = InputScript::Parse(R"({"device": "none", "events": [
        {"frame": 3, "do": "restart"},
        {"frame": 3, "do": "restart"},
        {"frame": 5, "do": "quit"},
        {"frame": 6, "do": "restart"}
    ]})",
                                                  "input/restarts.json");
    EXPECT_EQ(script.RestartFrames(), (std::vector<int>{3, 3, 6}));
    InputSystem::Current()->SetDevice(std::make_unique<Engine::ScriptedInput>(script));
    InputSystem::Current()->StartRecording(false, 0);

    std::vector<int> restartedBefore;
    Engine::HeadlessOptions options;
    options.restartFrames = script.RestartFrames();
    options.restartLevel = [&](Engine::Runtime&) {
        restartedBefore.push_back(Engine::Time::FrameCount());
    };
    ASSERT_EQ(Engine::RunHeadless(*rt, options), 0);
    EXPECT_EQ(restartedBefore, (std::vector<int>{3, 3, 6}));
    EXPECT_EQ(Engine::Time::FrameCount(), 6);

    const InputScript recorded =
        InputScript::Parse(InputSystem::Current()->Recording()->ScriptText(), "recorded");
    EXPECT_EQ(recorded.RestartFrames(), (std::vector<int>{3, 3, 6}));
    ASSERT_EQ(recorded.steps.size(), 4u);
    EXPECT_EQ(recorded.steps[2].action, InputScript::Action::Quit);
    EXPECT_EQ(recorded.steps[2].frame, 5);
}

} // namespace
