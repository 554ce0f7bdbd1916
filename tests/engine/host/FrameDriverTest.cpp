#include "engine/host/FrameDriver.h"
#include "engine/core/Time.h"
#include "engine/host/AppFocus.h"
#include "engine/host/PointerInput.h"
#include "engine/input/Input.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using Engine::HostEvent;
using Kind = HostEvent::Kind;

// A host whose events are given per frame and whose clock moves a fixed step per frame,
// so the driver's pausing, input and frame lengths can be watched without a window.
class FakePlatform final : public Engine::Platform {
public:
    std::map<int, std::vector<HostEvent>> events; // by the frame they arrive in
    double clock = 100.0;
    double step = 0.01;
    int polls = 0;
    int presents = 0;
    std::vector<bool> fullscreen; // as each ApplyDisplaySettings asked

    void PollEvents(Engine::FrameDriver& driver) override {
        for (const HostEvent& e : events[polls]) {
            driver.OnEvent(e);
        }
        ++polls;
    }
    void Perform(const Engine::WindowScript::Step&) override {}
    std::optional<double> Seconds() const override { return clock; }
    void ApplyDisplaySettings(const Engine::PlayerSettings& settings) override {
        fullscreen.push_back(settings.fullscreen);
    }
    // A window as wide as the screen and twice as tall: bars above and below.
    glm::ivec2 SizeInPoints() const override { return {100, 400}; }
    glm::ivec2 SizeInPixels() const override { return {100, 400}; }
    void BeginOverlayFrame() override {}
    void Present() override {
        ++presents;
        clock += step;
    }
};

// The same host, saying which polls found anything at all (the real window's does).
class QuietPlatform final : public Engine::Platform {
public:
    std::map<int, std::vector<HostEvent>> events;
    int polls = 0;
    int presents = 0;
    bool had = false;

    void PollEvents(Engine::FrameDriver& driver) override {
        const auto it = events.find(polls++);
        had = it != events.end();
        if (had) {
            for (const HostEvent& e : it->second) {
                driver.OnEvent(e);
            }
        }
    }
    bool HadEvents() const override { return had; }
    void Perform(const Engine::WindowScript::Step&) override {}
    std::optional<double> Seconds() const override { return 1.0 + polls * 0.01; }
    void ApplyDisplaySettings(const Engine::PlayerSettings&) override {}
    glm::ivec2 SizeInPoints() const override { return {100, 200}; }
    glm::ivec2 SizeInPixels() const override { return {100, 200}; }
    void BeginOverlayFrame() override {}
    void Present() override { ++presents; }
};

class FakePresenter final : public Engine::Presenter {
public:
    int pausedFrames = 0;
    Engine::PauseMenu::Choice choice = Engine::PauseMenu::Choice::None;
    std::vector<std::filesystem::path> saved;
    bool canSave = true;

    Engine::PauseMenu::Choice DrawPaused(Engine::PauseMenu&, Engine::PlayerSettings&) override {
        ++pausedFrames;
        return std::exchange(choice, Engine::PauseMenu::Choice::None);
    }
    void RenderOverlay() override {}
    bool SaveScreenshot(const std::filesystem::path& file) override {
        saved.push_back(file);
        return canSave;
    }
    void ToggleDebugShapes() override {}
};

// One empty scene on a screen of 100 x 200.
const TestSupport::TempDir& Content() {
    static const TestSupport::TempDir content;
    [[maybe_unused]] static const bool written = [] {
        content.Write("project.json", R"({"scenes": ["scenes/A.json"]})");
        content.Write("scenes/A.json", R"({"objects": []})");
        return true;
    }();
    return content;
}

// Focus lost pauses: no game frame runs while the menu is open, however many frames are
// shown, the finger held is lifted, focus coming back leaves the menu open, and Esc
// resumes with a normal frame length rather than the time spent paused.
TEST(FrameDriver, AHiddenWindowPausesUntilThePlayerResumes) {
    TestSupport::TestRuntime rt(Content().Path(), {}, {100, 200});
    FakePlatform platform;
    FakePresenter presenter;
    platform.events[1] = {{Kind::PointerDown, {50, 200}, 0}};
    platform.events[3] = {{Kind::Hidden}};
    platform.events[6] = {{Kind::Shown}};
    platform.events[8] = {{Kind::Escape}};
    platform.step = 0.25; // long frames while paused must not reach the game
    Engine::HostOptions options;
    options.frames = 12;
    Engine::FrameDriver driver(*rt, platform, &presenter, options,
                               Engine::SimulatedInput::Kind::Touch);
    ASSERT_TRUE(driver.Start());
    auto& pointer = static_cast<Engine::PointerInput&>(Engine::InputSystem::Current()->Device());
    std::vector<int> played;
    std::vector<float> lengths;
    while (driver.Frame()) {
        played.push_back(Engine::Time::FrameCount());
        lengths.push_back(Engine::Time::FrameTime());
    }
    EXPECT_EQ(driver.Finish(), 0);
    EXPECT_EQ(platform.presents, 12);
    // Frames 3 to 7 show the menu; frame 8's Esc resumes and that frame plays.
    EXPECT_EQ(played, (std::vector<int>{1, 2, 3, 3, 3, 3, 3, 3, 4, 5, 6}));
    EXPECT_EQ(presenter.pausedFrames, 5);
    EXPECT_FALSE(pointer.IsDown(0));
    EXPECT_TRUE(Engine::AppFocus::Focused());
    EXPECT_NEAR(lengths[8], 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(lengths[9], 0.25f, 1e-6f);
}

// Pointer events land through the letterbox (a press on a bar is none), and none reach
// the game while it is paused.
TEST(FrameDriver, PointerEventsAreMappedIntoTheScreenAndHeldBackWhilePaused) {
    TestSupport::TestRuntime rt(Content().Path(), {}, {100, 200});
    FakePlatform platform;
    FakePresenter presenter;
    platform.events[0] = {{Kind::PointerDown, {50, 10}, 1}, {Kind::PointerDown, {25, 150}, 2}};
    platform.events[1] = {{Kind::Escape}, {Kind::PointerDown, {50, 200}, 3}};
    platform.events[2] = {{Kind::Escape}};
    Engine::HostOptions options;
    options.frames = 3;
    Engine::FrameDriver driver(*rt, platform, &presenter, options,
                               Engine::SimulatedInput::Kind::Touch);
    ASSERT_TRUE(driver.Start());
    auto& pointer = static_cast<Engine::PointerInput&>(Engine::InputSystem::Current()->Device());
    ASSERT_TRUE(driver.Frame());
    EXPECT_FALSE(pointer.IsDown(1));
    ASSERT_TRUE(pointer.IsDown(2));
    // The picture is 100 x 200 points from y = 100: (25, 150) is the screen's (25, 150).
    EXPECT_EQ(pointer.PositionOf(2), glm::vec2(25, 150));
    ASSERT_TRUE(driver.Frame());
    EXPECT_TRUE(driver.Paused());
    EXPECT_FALSE(driver.Frame());    // resumes and plays the last frame
    EXPECT_FALSE(pointer.IsDown(2)); // lifted when the menu opened
    EXPECT_FALSE(pointer.IsDown(3)); // pressed under the menu
}

// What was asked for and not done fails the run: a screenshot frame never reached, or a
// screenshot that cannot be written; a quit from the menu ends the run at once.
TEST(FrameDriver, ScreenshotsAndQuitEndTheRunAsAsked) {
    struct Case {
        const char* name;
        int frames;
        int screenshotFrame;
        bool canSave;
        int exitCode;
        size_t saved;
    };
    for (const Case& c : {Case{"taken", 4, 2, true, 0, 1}, Case{"never reached", 2, 5, true, 1, 0},
                          Case{"not written", 4, 1, false, 1, 1}}) {
        SCOPED_TRACE(c.name);
        TestSupport::TestRuntime runtime(Content().Path(), {}, {100, 200});
        FakePlatform host;
        FakePresenter shown;
        shown.canSave = c.canSave;
        Engine::HostOptions options;
        options.frames = c.frames;
        options.screenshot = "frame.png";
        options.screenshotFrame = c.screenshotFrame;
        Engine::FrameDriver driver(*runtime, host, &shown, options, std::nullopt);
        ASSERT_TRUE(driver.Start());
        while (driver.Frame()) {
        }
        EXPECT_EQ(driver.Finish(), c.exitCode);
        EXPECT_EQ(shown.saved.size(), c.saved);
    }
    TestSupport::TestRuntime rt(Content().Path(), {}, {100, 200});
    FakePlatform platform;
    FakePresenter presenter;
    platform.events[1] = {{Kind::Escape}};
    Engine::HostOptions options;
    Engine::FrameDriver driver(*rt, platform, &presenter, options, std::nullopt);
    ASSERT_TRUE(driver.Start());
    int shownFrames = 0;
    while (driver.Frame()) {
        if (++shownFrames == 3) {
            presenter.choice = Engine::PauseMenu::Choice::Quit;
        }
    }
    EXPECT_EQ(driver.Finish(), 0);
    EXPECT_EQ(Engine::Time::FrameCount(), 1);
    EXPECT_EQ(shownFrames, 4);
}

// Under the menu nothing moves: the frozen frame is drawn when the menu opens and for a
// few frames after anything happens (the menu's hover and press states settle), then not
// at all, and nothing is shown, until the next event; a screenshot due is drawn for. The
// frames still count, so scripts and --frames keep their meaning.
TEST(FrameDriver, AnIdlePauseDrawsNothingUntilSomethingHappens) {
    TestSupport::TestRuntime rt(Content().Path(), {}, {100, 200});
    QuietPlatform platform;
    FakePresenter presenter;
    platform.events[1] = {{Kind::Escape}};
    platform.events[20] = {{Kind::PointerMove, {50, 100}, 0}};
    Engine::HostOptions options;
    options.frames = 40;
    Engine::WindowScript script;
    Engine::WindowScript::Step shot;
    shot.frame = 30;
    shot.action = Engine::WindowScript::Action::Screenshot;
    shot.file = "paused.png";
    script.steps.push_back(shot);
    options.script = script;
    Engine::FrameDriver driver(*rt, platform, &presenter, options,
                               Engine::SimulatedInput::Kind::Mouse);
    ASSERT_TRUE(driver.Start());
    int frames = 0;
    while (driver.Frame()) {
        ++frames;
    }
    EXPECT_EQ(driver.Finish(), 0);
    EXPECT_EQ(frames + 1, 40);
    EXPECT_TRUE(driver.Paused());
    EXPECT_EQ(Engine::Time::FrameCount(), 1);
    // Frames 1-3 (the menu opens), 20-22 (the mouse moved) and 30 (the screenshot).
    EXPECT_EQ(presenter.pausedFrames, 7);
    EXPECT_EQ(platform.presents, 1 + 7);
    EXPECT_EQ(presenter.saved, std::vector<std::filesystem::path>{"paused.png"});
}

// A window script's screenshot at a frame the run never shows fails the run, as
// --screenshot does, whether --frames or a quit ends it first.
TEST(FrameDriver, AWindowScriptsScreenshotNeverReachedFailsTheRun) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "frames");
        TestSupport::TestRuntime rt(Content().Path(), {}, {100, 200});
        auto log = rt.log;
        FakePlatform platform;
        FakePresenter presenter;
        if (quit) {
            platform.events[3] = {{Kind::Quit}};
        }
        Engine::HostOptions options;
        options.frames = quit ? 0 : 5;
        Engine::WindowScript script;
        for (const int at : {2, 8}) {
            Engine::WindowScript::Step shot;
            shot.frame = at;
            shot.action = Engine::WindowScript::Action::Screenshot;
            shot.file = "shot" + std::to_string(at) + ".png";
            script.steps.push_back(shot);
        }
        options.script = script;
        Engine::FrameDriver driver(*rt, platform, &presenter, options, std::nullopt);
        ASSERT_TRUE(driver.Start());
        while (driver.Frame()) {
        }
        EXPECT_EQ(driver.Finish(), 1);
        EXPECT_EQ(presenter.saved, std::vector<std::filesystem::path>{"shot2.png"});
        const std::string expected = "No screenshot shot8.png: the run ended after " +
                                     std::string(quit ? "3" : "5") +
                                     " frames, before the window script's frame 8";
        EXPECT_TRUE(log->Contains(expected)) << testing::PrintToString(log->Messages());
    }
}

// Fullscreen left or entered without the game asking (the browser's Esc, the window
// manager's key) turns the setting as the player ticking or unticking it would: saved to
// the file with the other keys kept, playing or paused, and given back to the host; with
// the setting already that way it changes nothing.
TEST(FrameDriver, FullscreenChangedOutsideTheGameTurnsTheSettingAndSavesIt) {
    for (const bool entered : {false, true}) {
        for (const bool paused : {false, true}) {
            SCOPED_TRACE(std::string(entered ? "entered" : "left") +
                         (paused ? ", paused" : ", playing"));
            const TestSupport::TempDir data;
            data.Write("settings.json", std::string(R"({"ints": {"Fullscreen": )") +
                                            (entered ? "0" : "1") + R"(, "Gold": 7}})");
            TestSupport::TestRuntime rt(Content().Path(), data.Path(), {100, 200});
            FakePlatform platform;
            FakePresenter presenter;
            if (paused) {
                platform.events[0] = {{Kind::Escape}};
            }
            const Kind kind = entered ? Kind::FullscreenEntered : Kind::FullscreenLeft;
            platform.events[1] = {{kind}};
            platform.events[3] = {{kind}};
            Engine::HostOptions options;
            options.frames = 5;
            Engine::FrameDriver driver(*rt, platform, &presenter, options,
                                       Engine::SimulatedInput::Kind::Touch);
            ASSERT_TRUE(driver.Start());
            EXPECT_EQ(driver.Settings().fullscreen, !entered);
            ASSERT_TRUE(driver.Frame());
            ASSERT_TRUE(driver.Frame());
            EXPECT_EQ(driver.Settings().fullscreen, entered);
            const std::string saved = TestSupport::ReadFile(data.Path() / "settings.json");
            EXPECT_NE(saved.find(std::string(R"("Fullscreen": )") + (entered ? "1" : "0")),
                      std::string::npos)
                << saved;
            EXPECT_NE(saved.find(R"("Gold": 7)"), std::string::npos) << saved;
            const std::vector<bool> applied = {!entered, entered};
            EXPECT_EQ(platform.fullscreen, applied);
            EXPECT_EQ(driver.Paused(), paused);
            while (driver.Frame()) {
            }
            EXPECT_EQ(driver.Finish(), 0);
            EXPECT_EQ(platform.fullscreen, applied);
        }
    }
}

} // namespace
