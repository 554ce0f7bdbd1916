/*
 * Plays the start, failure and finish of a level on a small canvas and checks which objects are
 * shown or hidden, what is logged and how the title is written. Open builds a fresh scene from the
 * text Level returns, stores a level id if one is given, adds a StartWatcher and runs one frame.
 * The tests go on from there, either by Tap, which goes through the simulated input, or by calling
 * LevelInfo's static functions. The press counters are file-wide, so Open sets them back to zero
 * for each scene.
 */
#include "engine/core/Time.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Label.h"
#include "game/Game.UI/RestartButton.h"
#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"
#include "tests/engine/ui/SceneText.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using Shared::GameInput;
using Shared::LevelInfo;

int pressesHeard = 0;
int latePressesHeard = 0;

// Hears every press, and subscribes a second handler to the press list from within the
// level's start, while the press that starts the level is still being raised.
struct StartWatcher : Engine::Component {
    void OnCreate() override {
        GameInput::CursorPressedEvent.Subscribe<&StartWatcher::Pressed>(this);
        LevelInfo::LevelStartEvent.Subscribe<&StartWatcher::Started>(this);
    }
    void OnDestroy() override {
        GameInput::CursorPressedEvent.Unsubscribe<&StartWatcher::Pressed>(this);
        // The events are static and outlive the watcher, so its handlers have to go. This one is
        // removed even when no level was started and it was never added.
        GameInput::CursorPressedEvent.Unsubscribe<&StartWatcher::LatePressed>(this);
        LevelInfo::LevelStartEvent.Unsubscribe<&StartWatcher::Started>(this);
    }
    void Pressed(glm::vec2) { ++pressesHeard; }
    void LatePressed(glm::vec2) { ++latePressesHeard; }
    void Started() { GameInput::CursorPressedEvent.Subscribe<&StartWatcher::LatePressed>(this); }
};

// Doubled braces come out as single ones; the four plain pairs are filled in order: the delays of
// Later and Next, the title's format, the delay of Delayed. The format goes in as an argument, so
// its own braces survive: Level {0} reaches the scene as it is. An empty one leaves _format out.
// It is not escaped, so it must be valid inside a JSON string.
std::string Level(const std::string& titleFormat, float delay = 2) {
    return fmt::format(R"({{"objects": [
        {{"name": "LevelInfo", "components": [{{"type": "Shared.LevelInfo"}}]}},
        {{"name": "Canvas", "components": [{{"type": "UI.RectTransform"}}, {{"type": "UI.Canvas"}}],
         "children": [
            {{"name": "Surface", "components": [
                {{"type": "UI.RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}},
                {{"type": "UI.Image"}},
                {{"type": "Shared.GameInput", "_availableRect": "Canvas/Surface"}}]}},
            {{"name": "Gate", "components": [{{"type": "UI.RectTransform"}}, {{"type": "Game.UI.StartButton"}}],
             "children": [{{"name": "Hint"}}, {{"name": "Arrow"}}, {{"name": "Off", "active": false}}]}},
            {{"name": "Fail", "components": [{{"type": "FailPanel"}}],
             "children": [{{"name": "Text", "active": false}}, {{"name": "Retry", "active": false,
                "components": [{{"type": "RestartButton", "_levelInfo": "LevelInfo"}}]}},
                {{"name": "Later", "active": false,
                "components": [{{"type": "ActivateWithDelay", "_delay": {}}}]}}]}},
            {{"name": "Finish", "components": [{{"type": "FinishPanel"}}],
             "children": [{{"name": "Text", "active": false}}, {{"name": "Next", "active": false,
                "components": [{{"type": "ActivateWithDelay", "_delay": {}}}]}}]}},
            {{"name": "Title", "components": [{{"type": "UI.RectTransform"}}, {{"type": "UI.Label"}},
                {{"type": "Game.UI.LevelName"{}, "_label": "Canvas/Title"}}]}},
            {{"name": "Delayed", "components": [{{"type": "ActivateWithDelay", "_delay": {}}}]}}
         ]}}
    ]}})",
                       delay, delay,
                       titleFormat.empty() ? "" : R"(, "_format": ")" + titleFormat + "\"", delay);
}

class LevelPanelsTest : public ::testing::Test {
protected:
    void Open(const std::string& titleFormat = "", int levelId = 0) {
        pressesHeard = latePressesHeard = 0;
        // Closed first, since the assignment below would build the new runtime while the old one
        // is still alive.
        scene.reset();
        scene = std::make_unique<TestSupport::SceneText>(Level(titleFormat));
        ASSERT_TRUE(scene->loaded) << scene->Log().Messages().back();
        // Stored before the frame below, as the title is written once; 0 leaves the store without
        // an id, and the title then reads 1.
        if (levelId != 0) {
            (*scene)->Store().SetInt("LevelId", levelId);
        }
        (*scene)->CreateObject("Watcher").AddComponent<StartWatcher>();
        (*scene)->RunFrame();
    }
    // Press and release get a frame each, so that the press is seen before it is lifted; a tap
    // takes two frames.
    void Tap() {
        scene->input->Press({540, 960});
        (*scene)->RunFrame();
        scene->input->Release();
        (*scene)->RunFrame();
    }
    bool Active(std::string_view path) { return scene->Find(path).ActiveSelf(); }
    int LogCount(std::string_view message) {
        int n = 0;
        for (const auto& m : scene->Log().Messages()) {
            n += m == message ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<TestSupport::SceneText> scene;
};

TEST_F(LevelPanelsTest, OnlyTheFirstPressStartsTheLevelAndHidesTheGate) {
    Open();
    EXPECT_TRUE(Active("Canvas/Gate/Hint"));
    EXPECT_EQ(LogCount("Level start"), 0);
    Tap();
    EXPECT_EQ(LogCount("Level start"), 1);
    EXPECT_EQ(LevelInfo::Count(), 1);
    EXPECT_FALSE(Active("Canvas/Gate/Hint"));
    EXPECT_FALSE(Active("Canvas/Gate/Arrow"));
    EXPECT_FALSE(Active("Canvas/Gate/Off"));
    EXPECT_TRUE(Active("Canvas/Gate")); // the gate itself stays
    // Subscribed while the starting press was raised: that press is not theirs.
    EXPECT_EQ(latePressesHeard, 0);
    // The late handler is on the list by now and hears this tap: two presses for the first
    // handler, one for the late one, and still one level start.
    Tap();
    EXPECT_EQ(LogCount("Level start"), 1);
    EXPECT_EQ(pressesHeard, 2);
    EXPECT_EQ(latePressesHeard, 1);
}

TEST_F(LevelPanelsTest, PanelsShowTheirChildrenAtTheEndOfTheLevel) {
    Open();
    LevelInfo::LevelFailed();
    EXPECT_TRUE(Active("Canvas/Fail/Text"));
    EXPECT_TRUE(Active("Canvas/Fail/Retry"));
    const size_t lines = scene->Log().entries.size();
    LevelInfo::LevelFailed(); // again: nothing more to show, nothing logged by the panel
    EXPECT_TRUE(Active("Canvas/Fail/Text"));
    EXPECT_EQ(scene->Log().entries.size(), lines + 1); // the hub's own line
    EXPECT_FALSE(Active("Canvas/Finish/Text"));

    LevelInfo::FinishReached();
    // Each search starts at the line found before, so the three messages have to come in this
    // order.
    const int reached = scene->Log().IndexOf("Finish reached");
    const int completed = scene->Log().IndexOf("Level completed", reached);
    EXPECT_GT(scene->Log().IndexOf("Finish level complete", completed), completed);
    EXPECT_TRUE(Active("Canvas/Finish/Text"));
    EXPECT_TRUE(Active("Canvas/Finish/Next"));
}

TEST_F(LevelPanelsTest, DelayedElementsAppearTheirDelayAfterTheyFirstWouldHave) {
    Open();
    // Active from the start: hidden on its first frame, back two seconds later.
    EXPECT_FALSE(Active("Canvas/Delayed"));
    const float hiddenAt = Engine::Time::GameTime() - Engine::Time::FrameTime();
    while (!Active("Canvas/Delayed") && Engine::Time::GameTime() < 5) {
        (*scene)->RunFrame();
    }
    // One and a half frames of slack, 0.025 s, as the element can only return on a frame.
    EXPECT_NEAR(Engine::Time::GameTime() - hiddenAt, 2, 1.5f / 60);

    // Inside a panel, the delay runs from the moment the panel shows it.
    (*scene)->RunFrames(30);
    LevelInfo::FinishReached();
    // Still visible here: the delay hides the child on its next frame, not in the call that shows
    // it.
    EXPECT_TRUE(Active("Canvas/Finish/Next"));
    (*scene)->RunFrame();
    EXPECT_FALSE(Active("Canvas/Finish/Next"));
    (*scene)->RunFrames(115);
    // 116 frames since the panel opened, about 1.93 s at 60 a second, are still short of the 2 s;
    // ten more make 2.1 s.
    EXPECT_FALSE(Active("Canvas/Finish/Next"));
    (*scene)->RunFrames(10);
    EXPECT_TRUE(Active("Canvas/Finish/Next"));
}

// A thrown figure fails the level at every contact: the panel opens once, so a child that
// waits out its delay is not shown early by a later failure.
TEST_F(LevelPanelsTest, ALaterFailureDoesNotCutADelayedChildShort) {
    Open();
    LevelInfo::LevelFailed();
    (*scene)->RunFrame();
    EXPECT_TRUE(Active("Canvas/Fail/Text"));
    EXPECT_FALSE(Active("Canvas/Fail/Later"));
    // The failure is repeated before each of frames 2 to 111, up to 1.85 s after the panel opened,
    // and Later has to stay hidden through all of them. The 15 frames after the loop reach 2.1 s,
    // past its delay.
    for (int frame = 0; frame < 110; ++frame) {
        LevelInfo::LevelFailed();
        (*scene)->RunFrame();
        ASSERT_FALSE(Active("Canvas/Fail/Later")) << "frame " << frame;
    }
    (*scene)->RunFrames(15);
    EXPECT_TRUE(Active("Canvas/Fail/Later"));
}

TEST_F(LevelPanelsTest, TheTitleShowsTheLevelIdInItsFormat) {
    struct Case {
        const char* format;
        int levelId;
        const char* text;
    };
    // An id of 0, none stored, reads as level 1. D2 pads to two digits and doubled braces print as
    // single ones, so id 3 gives 03 / {99}. A format that cannot be used is shown as it stands.
    const Case cases[] = {
        {"", 7, "7"}, // the default format
        {"Level {0}", 0, "Level 1"},
        {"Level {0}!", 12, "Level 12!"},
        {"{0:D2} / {{99}}", 3, "03 / {99}"},
        {"Level {1}", 3, "Level {1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Open(c.format, c.levelId);
        EXPECT_EQ(scene->Get<Engine::Label>("Canvas/Title").Text(), c.text);
    }
    // The scene is still that of the last case, whose format asks for argument 1.
    EXPECT_TRUE(scene->Log().Contains(
        "LevelName format 'Level {1}' cannot be used: format item '{1}' names no argument; only "
        "{0} is given"));
    // Written once: a later change of the id does not show.
    (*scene)->Store().SetInt("LevelId", 40);
    (*scene)->RunFrames(3);
    EXPECT_EQ(scene->Get<Engine::Label>("Canvas/Title").Text(), "Level {1}");
}

TEST_F(LevelPanelsTest, RestartWithoutAHubSaysSo) {
    Open();
    scene->Get<RestartButton>("Canvas/Fail/Retry").ButtonPressed();
    EXPECT_TRUE(scene->Log().Contains("Restart level"));
    scene.reset(); // one runtime at a time
    TestSupport::SceneText bare(
        R"({"objects": [{"name": "B", "components": [{"type": "RestartButton"}]}]})");
    bare.Get<RestartButton>("B").ButtonPressed();
    EXPECT_TRUE(bare.Log().Contains("RestartButton has no LevelInfo to restart"));
}

} // namespace
