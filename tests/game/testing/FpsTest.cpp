#include "game/Testing/FPS.h"
#include "engine/core/Time.h"
#include "engine/ui/ImmediateGui.h"
#include "tests/game/running/SceneFixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Testing::FPS;

// Writes down the immediate-mode calls.
struct RecordingGui : Engine::Gui::Backend {
    RecordingGui() { Engine::Gui::SetBackend(this); }
    ~RecordingGui() override { Engine::Gui::SetBackend(nullptr); }
    void BeginVertical(std::string_view style, float minWidth) override {
        calls.push_back("begin " + std::string(style) + " " + std::to_string(int(minWidth)));
    }
    void Label(std::string_view text) override { calls.push_back("label " + std::string(text)); }
    void EndVertical() override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

std::string Scene(const std::string& fields, bool active = true) {
    return std::string(R"({"objects": [{"name": "Overlay", "active": )") +
           (active ? "true" : "false") + R"(, "components": [{"type": "Testing.FPS")" + fields +
           "}]}]}";
}

TEST(FpsTest, WindowsCloseAtEveryWholeSecondOfRealTime) {
    RunningTests::SceneFixture scene(Scene(""));
    ASSERT_TRUE(scene.loaded);
    RecordingGui gui;
    FPS& fps = scene.Get<FPS>("Overlay");
    scene.Runtime().RunFrames(60); // real time 0 .. 59/60: the first window is still open
    EXPECT_EQ(fps.ShowString(), "");
    EXPECT_EQ(gui.calls.size(), 180u);
    EXPECT_EQ(gui.calls[0], "begin box 200");
    EXPECT_EQ(gui.calls[1], "label ");
    EXPECT_EQ(gui.calls[2], "end");
    scene.Runtime().RunFrame(); // at 1 s: 60 frames closed, the first of them 0 long
    EXPECT_EQ(fps.ShowString(), "fps:60.0 frame:16.7 [0.0, 16.7]");
    EXPECT_EQ(gui.calls.back(), "end");
    EXPECT_EQ(gui.calls[gui.calls.size() - 2], "label fps:60.0 frame:16.7 [0.0, 16.7]");
    EXPECT_EQ(fps.Value(), 60.0f);
    scene.Runtime().RunFrames(60);
    EXPECT_EQ(fps.ShowString(), "fps:60.0 frame:16.7 [16.7, 16.7]");

    // The developer key hides it (nothing drawn, nothing measured); pressed again, shows it.
    gui.calls.clear();
    Engine::Gui::OverlayToggled().Raise();
    scene.Runtime().RunFrames(60);
    EXPECT_TRUE(gui.calls.empty());
    EXPECT_EQ(fps.ShowString(), "fps:60.0 frame:16.7 [16.7, 16.7]");
    Engine::Gui::OverlayToggled().Raise();
    scene.Runtime().RunFrame();
    EXPECT_EQ(gui.calls.size(), 3u);
    // Its first frame back closes the window it left open (one frame in it); the gap then
    // counts as one frame of the new window.
    EXPECT_EQ(fps.ShowString(), "fps:1.0 frame:1000.0 [16.7, 16.7]");
    EXPECT_NEAR(fps.localMax, 61.0f / 60.0f, 1e-4f);
}

TEST(FpsTest, AFirstFrameAfterASecondClosesAnEmptyWindowAndCountsTheWait) {
    RunningTests::SceneFixture scene(Scene("", false));
    ASSERT_TRUE(scene.loaded);
    scene.Runtime().RunFrames(90);
    scene.Object("Overlay").SetActive(true);
    scene.Runtime().RunFrame(); // first measured frame at 1.5 s
    FPS& fps = scene.Get<FPS>("Overlay");
    EXPECT_EQ(fps.ShowString(), "fps:0.0 frame:Infinity [0.0, 0.0]");
    scene.Runtime().RunFrames(30); // at 2 s: the 1.5 s wait and 29 frames of 1/60
    EXPECT_EQ(fps.ShowString(), "fps:30.0 frame:33.3 [16.7, 1500.0]");
}

TEST(FpsTest, DisabledOrWithoutDelayItNeverStallsAndTheFrameRateHoldsHeadless) {
    {
        RunningTests::SceneFixture scene(
            Scene(R"(, "_targetFrameRate": 2, "_enabledFPS": false, "_simulateDelay": 1000)"));
        ASSERT_TRUE(scene.loaded);
        RecordingGui gui;
        EXPECT_EQ(Engine::Time::TargetFrameRate(), 2);
        const auto start = std::chrono::steady_clock::now();
        scene.Runtime().RunFrames(240); // two minutes of game time
        const auto wall = std::chrono::steady_clock::now() - start;
        // Neither the host nor the disabled overlay waited (that would take 4 minutes).
        EXPECT_LT(wall, std::chrono::seconds(30));
        EXPECT_EQ(Engine::Time::FrameTime(), 0.5f);
        EXPECT_EQ(Engine::Time::RealTime(), 120.0f);
        EXPECT_EQ(scene.Get<FPS>("Overlay").ShowString(), "");
        EXPECT_TRUE(gui.calls.empty());
    }
    for (const char* delay : {"0", "-5"}) {
        RunningTests::SceneFixture scene(Scene(std::string(R"(, "_simulateDelay": )") + delay));
        ASSERT_TRUE(scene.loaded);
        EXPECT_TRUE(scene.Get<FPS>("Overlay").SleepOnUpdate.IsNothing()) << delay;
    }
}

// The stall blocks the thread: frames measured on the wall clock, as the window does.
TEST(FpsTest, AStallOf20MillisecondsKeepsTheCountAtOrBelow50) {
    RunningTests::SceneFixture scene(Scene(R"(, "_targetFrameRate": 1000, "_simulateDelay": 20)"));
    ASSERT_TRUE(scene.loaded);
    FPS& fps = scene.Get<FPS>("Overlay");
    double frame = 0.0;
    std::vector<double> frames;
    while (Engine::Time::RealTime() < 2.05f) {
        const auto start = std::chrono::steady_clock::now();
        scene.Runtime().RunFrame(frame);
        frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames.push_back(frame);
    }
    for (double f : frames) {
        EXPECT_GE(f, 0.020);
    }
    EXPECT_GT(fps.Value(), 0.0f);
    EXPECT_LE(fps.Value(), 50.0f);
    EXPECT_GE(fps.min, 0.020f); // the second window: every frame measured
}

} // namespace
