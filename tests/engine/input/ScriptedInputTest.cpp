/*
 * Follows input scripts from JSON text to what a game reads back. The fixture parses a script into
 * a ScriptedInput and installs it in the current InputSystem; running frames then plays its steps,
 * and the tests compare the state seen through Engine::Input with the pointer events of the latest
 * frame. The device has to be installed before the first frame runs, since steps are timed from
 * frame 0. Two further groups need no frames and check parse faults and script files, and the last
 * test presses a SimulatedInput by hand.
 */
#include "engine/input/ScriptedInput.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/ContentError.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Engine::InputScript;
using Engine::InputSystem;
using Engine::PointerEvent;
using Engine::ScriptedInput;
using Engine::SimulatedInput;

// Joins the events into one string, so that a single comparison covers kind, pointer id, position
// and order, and a failure prints them all. Positions are cut to whole numbers: 10.9 would read as
// 10, so a fractional error does not show here. No events give an empty string.
std::string Describe(const std::vector<PointerEvent>& events) {
    std::string out;
    for (const PointerEvent& e : events) {
        out += std::string(e.kind == PointerEvent::Kind::Down ? "down " : "up ") +
               std::to_string(e.pointerId) + " (" + std::to_string(static_cast<int>(e.position.x)) +
               "," + std::to_string(static_cast<int>(e.position.y)) + ");";
    }
    return out;
}

class ScriptedInputTest : public ::testing::Test {
protected:
    // Parses the text and makes the result the current device. The reference is taken before the
    // move, because the unique_ptr is empty afterwards; the object itself stays where it is, so
    // the reference holds for as long as the input system keeps this device.
    ScriptedInput& Use(const std::string& text) {
        auto device = std::make_unique<ScriptedInput>(InputScript::Parse(text, "input/test.json"));
        ScriptedInput& ref = *device;
        InputSystem::Current()->SetDevice(std::move(device));
        return ref;
    }
    // Refers to the input system's own list, which holds one frame's events, so read it after the
    // frame of interest and before running the next.
    const std::vector<PointerEvent>& Events() const {
        return InputSystem::Current()->FrameEvents();
    }

    // The screen is 1000 x 2000, and the positions expected from fractions rest on it: [0.5, 0.25]
    // becomes (500, 500). Each test gets a new fixture and so a new runtime, with frames counted
    // from 0.
    TestSupport::TestRuntime rt{{}, {}, {1000, 2000}};
};

TEST_F(ScriptedInputTest, WithoutADeviceNothingIsThere) {
    rt->RunFrame();
    EXPECT_FALSE(Engine::Input::TouchSupported());
    EXPECT_FALSE(Engine::Input::MousePresent());
    EXPECT_EQ(Engine::Input::TouchCount(), 0);
    EXPECT_FALSE(Engine::Input::MouseButton(0));
    EXPECT_TRUE(Events().empty());
}

TEST_F(ScriptedInputTest, TouchTimelineInFramesAndSeconds) {
    // Fractions of a 1000 x 2000 screen by default here, one step in pixels; real time at
    // 60 frames a second puts 0.5 s at frame 30.
    Use(R"({"units": "fractions", "events": [
        {"frame": 2, "do": "press", "at": [0.5, 0.25]},
        {"frame": 4, "do": "move", "at": [120, 340], "units": "pixels"},
        {"seconds": 0.5, "do": "press", "finger": 1, "at": [0.1, 0.1]},
        {"seconds": 0.5, "do": "release"},
        {"frame": 31, "do": "release", "finger": 1}
    ]})");
    // Asked before any frame has run: what kind of device is present follows from the script's
    // device, not from its steps.
    EXPECT_TRUE(Engine::Input::TouchSupported());
    EXPECT_FALSE(Engine::Input::MousePresent());

    struct Expect {
        int frame;
        int touches;
        glm::vec2 first;
        std::string events;
    };
    // Rows must be in rising frame order, since the loop below can only run forward. Where no
    // finger is down, the first position is expected to read as (0, 0).
    const Expect expected[] = {
        {0, 0, {0, 0}, ""},
        {1, 0, {0, 0}, ""},
        {2, 1, {500, 500}, "down 0 (500,500);"},
        {3, 1, {500, 500}, ""},
        {4, 1, {120, 340}, ""},
        {29, 1, {120, 340}, ""},
        // Finger 1 goes down, then finger 0 comes up: finger 1 is the first touch now.
        {30, 1, {100, 200}, "down 1 (100,200);up 0 (120,340);"},
        {31, 0, {0, 0}, "up 1 (100,200);"},
        {32, 0, {0, 0}, ""},
    };
    int frame = 0;
    for (const Expect& e : expected) {
        // Runs the frames between two rows unchecked, so that the call after this loop runs the
        // row's own frame. After row 4 the counter is 5; for row 29 this loop runs frames 5 to 28,
        // and the next call runs 29.
        while (frame < e.frame) {
            rt->RunFrame();
            ++frame;
        }
        rt->RunFrame();
        ++frame;
        SCOPED_TRACE(testing::Message() << "frame " << e.frame);
        EXPECT_EQ(Engine::Input::TouchCount(), e.touches);
        EXPECT_EQ(Engine::Input::TouchPosition(0), e.first);
        EXPECT_EQ(Describe(Events()), e.events);
    }
}

TEST_F(ScriptedInputTest, GlidingMoveReachesItsTargetLinearly) {
    auto& device = Use(R"({"events": [
        {"frame": 0, "do": "press", "at": [100, 100]},
        {"frame": 1, "do": "move", "at": [500, 900], "over": 4},
        {"frame": 8, "do": "release"}
    ]})");
    std::vector<glm::vec2> seen;
    for (int i = 0; i < 7; ++i) {
        rt->RunFrame();
        seen.push_back(Engine::Input::TouchPosition(0));
    }
    // The move starts from where the finger is at frame 1 and covers (400, 800) in 4 frames, so
    // (100, 200) a frame: frame 2 shows (200, 300) and frame 5 the target. Frame 6 shows that it
    // stays there. These quarters are exact in a float, so plain equality works.
    const std::vector<glm::vec2> expected = {{100, 100}, {100, 100}, {200, 300}, {300, 500},
                                             {400, 700}, {500, 900}, {500, 900}};
    EXPECT_EQ(seen, expected);
    // Frames 0 to 6 have run and the release waits at frame 8, so the script is not done although
    // the glide is. The two frames run next are 7 and 8.
    EXPECT_FALSE(device.Finished());
    rt->RunFrames(2);
    EXPECT_TRUE(device.Finished());
    EXPECT_EQ(Engine::Input::TouchCount(), 0);
}

TEST_F(ScriptedInputTest, MouseHasOneButtonAndMovesWhileUp) {
    Use(R"({"device": "mouse", "events": [
        {"frame": 0, "do": "move", "at": [10, 20]},
        {"frame": 1, "do": "press", "at": [30, 40]},
        {"frame": 2, "do": "move", "at": [50, 60]},
        {"frame": 3, "do": "release"},
        {"frame": 4, "do": "move", "at": [70, 80]}
    ]})");
    EXPECT_FALSE(Engine::Input::TouchSupported());
    EXPECT_TRUE(Engine::Input::MousePresent());
    struct Expect {
        bool held;
        glm::vec2 at;
        std::string events;
    };
    // One row for each frame from 0. Moves change the position without an event, whether the
    // button is up or down. The release names no position, so its event carries the last one, (50,
    // 60), and mouse events have the pointer id -1.
    const Expect expected[] = {{false, {10, 20}, ""},
                               {true, {30, 40}, "down -1 (30,40);"},
                               {true, {50, 60}, ""},
                               {false, {50, 60}, "up -1 (50,60);"},
                               {false, {70, 80}, ""}};
    for (const Expect& e : expected) {
        rt->RunFrame();
        // The frame count has already moved on when RunFrame returns, so the frame just run is one
        // less.
        SCOPED_TRACE(testing::Message() << "frame " << Engine::Time::FrameCount() - 1);
        EXPECT_EQ(Engine::Input::MouseButton(0), e.held);
        EXPECT_FALSE(Engine::Input::MouseButton(1));
        EXPECT_EQ(Engine::Input::MousePosition(), e.at);
        EXPECT_EQ(Describe(Events()), e.events);
    }
}

TEST_F(ScriptedInputTest, StepsOfOneFrameHappenInFileOrder) {
    // A tap inside one frame: the press is reported, and the touch is already gone when
    // the frame's components look.
    Use(R"({"events": [
        {"frame": 1, "do": "press", "at": [1, 2]},
        {"frame": 1, "do": "release"}
    ]})");
    // Runs frames 0 and 1. The events read afterwards are those of frame 1 alone, which shows that
    // both steps fell in that one frame.
    rt->RunFrames(2);
    EXPECT_EQ(Describe(Events()), "down 0 (1,2);up 0 (1,2);");
    EXPECT_EQ(Engine::Input::TouchCount(), 0);
}

TEST_F(ScriptedInputTest, QuitEndsTheRun) {
    Use(R"({"events": [{"seconds": 0.1, "do": "quit"}]})");
    // Asks for far more frames than the script lasts, so the count checked below shows that
    // RunFrames itself stops on a quit.
    rt->RunFrames(100);
    // 0.1 s of real time begins with frame 6; that frame is the last one run.
    EXPECT_EQ(Engine::Time::FrameCount(), 7);
    EXPECT_TRUE(rt->QuitRequested());
}

TEST(InputScriptErrors, NameFileLineFieldAndReason) {
    struct Case {
        const char* text;
        int line;
        const char* field;
        const char* reason;
    };
    const Case cases[] = {
        {"{\"events\": [\n {\"frame\": 1, \"do\": \"jump\"}]}", 2, "/events/0/do",
         "expected press, move, release, quit or restart"},
        {"{\"events\": [\n {\"seconds\": 1, \"do\": \"restart\"}]}", 2, "/events/0/seconds",
         "give its \"frame\""},
        {"{\"events\": [\n {\"frame\": 1, \"do\": \"restart\", \"at\": [1, 1]}]}", 2,
         "/events/0/at", "a restart has no position"},
        {"{\"events\": [\n {\"frame\": 1, \"do\": \"restart\", \"finger\": 1}]}", 2,
         "/events/0/finger", "only touches have fingers"},
        {"{\"events\": [{\"frame\": 5, \"do\": \"restart\"},\n {\"frame\": 4, \"do\": \"quit\"}]}",
         2, "/events/1/frame", "frame 4 comes after frame 5"},
        {"{\"events\": [\n {\"do\": \"release\"}]}", 2, "/events/0",
         "either a \"frame\" or a \"seconds\""},
        {"{\"events\": [\n {\"frame\": 1, \"seconds\": 1, \"do\": \"quit\"}]}", 2, "/events/0",
         "either a \"frame\" or a \"seconds\""},
        {"{\"events\": [\n {\"frame\": -1, \"do\": \"quit\"}]}", 2, "/events/0/frame",
         "whole number of 0 or more"},
        {"{\"events\": [\n {\"frame\": 1, \"do\": \"press\"}]}", 2, "/events/0", "needs \"at\""},
        {"{\"events\": [\n {\"frame\": 1, \"do\": \"press\", \"at\": [1]}]}", 2, "/events/0/at",
         "expected [x, y]"},
        {"{\"events\": [\n {\"frame\": 1, \"do\": \"release\"}]}", 2, "/events/0",
         "release of finger 0, which is not down"},
        {"{\"events\": [{\"frame\": 1, \"do\": \"press\", \"at\": [1, 1]},\n"
         " {\"frame\": 2, \"do\": \"press\", \"at\": [1, 1]}]}",
         2, "/events/1", "already down"},
        {"{\"events\": [{\"frame\": 1, \"do\": \"move\", \"finger\": 2, \"at\": [1, 1]}]}", 1,
         "/events/0", "move of finger 2, which is not down"},
        {"{\"events\": [{\"frame\": 5, \"do\": \"quit\"},\n {\"frame\": 4, \"do\": \"quit\"}]}", 2,
         "/events/1/frame", "frame 4 comes after frame 5"},
        {"{\"device\": \"mouse\", \"events\": [\n {\"frame\": 1, \"do\": \"press\", "
         "\"finger\": 1, \"at\": [1, 1]}]}",
         2, "/events/0/finger", "only touches have fingers"},
        {"{\"events\": [\n {\"frame\": 1, \"do\": \"release\", \"over\": 3}]}", 2, "/events/0/over",
         "only a move takes time"},
        {"{\"events\": [], \"speed\": 2}", 1, "/speed", "unknown member"},
        {"{\"units\": \"inches\", \"events\": []}", 1, "/units", "\"pixels\" or \"fractions\""},
        {"{\"events\": [}", 1, "", "not valid JSON"},
        {"{\"device\": \"none\", \"events\": [\n {\"frame\": 1, \"do\": \"press\", \"at\": [1, "
         "1]}]}",
         2, "/events/0/do", "only a quit"},
        {"{\"events\": [], \"frameSeconds\": 0.5}", 1, "/frameSeconds", "expected an array"},
        {"{\"events\": [],\n \"frameSeconds\": [0.5, -1]}", 2, "/frameSeconds/1",
         "a frame length from 0 to 3600 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            InputScript::Parse(c.text, "input/bad.json");
            ADD_FAILURE() << "accepted";
        } catch (const Engine::ContentException& e) {
            EXPECT_EQ(e.Error().file, "input/bad.json");
            EXPECT_EQ(e.Error().line, c.line);
            EXPECT_EQ(e.Error().field, c.field);
            // The reason need only contain the expected fragment, and is printed when it does not;
            // file, line and field must match exactly.
            EXPECT_NE(e.Error().reason.find(c.reason), std::string::npos) << e.Error().reason;
        }
    }
}

TEST(InputScriptFiles, BundledScriptsAreValid) {
    // Each entry directly in the folder is loaded, so a script added there is covered without a
    // change here, and anything else put there would be parsed as a script too.
    for (const auto& entry :
         std::filesystem::directory_iterator(TestSupport::BundledContent() / "input")) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_NO_THROW(InputScript::Load(entry.path()));
    }
    // A file that is not there raises the same exception type as a fault in the text, so a caller
    // needs one handler for both.
    EXPECT_THROW(InputScript::Load(TestSupport::BundledContent() / "input" / "missing.json"),
                 Engine::ContentException);
}

TEST(SimulatedInputTest, FirstTouchIsTheOldestHeld) {
    TestSupport::TestRuntime rt;
    auto device = std::make_unique<SimulatedInput>(SimulatedInput::Kind::Touch);
    SimulatedInput& touch = *device;
    InputSystem::Current()->SetDevice(std::move(device));
    // Finger 3 goes down before finger 0, so order of pressing and order of ids disagree: index 0
    // must be finger 3. The ignored third press must leave it at (1, 1) rather than (9, 9).
    touch.Press({1, 1}, 3);
    touch.Press({2, 2}, 0);
    touch.Press({9, 9}, 3); // already down: ignored
    rt->RunFrame();
    EXPECT_EQ(Engine::Input::TouchCount(), 2);
    EXPECT_EQ(Engine::Input::TouchPosition(0), glm::vec2(1, 1));
    EXPECT_EQ(Engine::Input::TouchPosition(1), glm::vec2(2, 2));
    // An index past the last touch reads as (0, 0) instead of failing.
    EXPECT_EQ(Engine::Input::TouchPosition(2), glm::vec2(0, 0));
    touch.Release(3);
    touch.Move({5, 5}, 7); // not down: ignored
    rt->RunFrame();
    EXPECT_EQ(Engine::Input::TouchCount(), 1);
    // With finger 3 gone, finger 0 moves up from index 1 to index 0 and keeps its position.
    EXPECT_EQ(Engine::Input::TouchPosition(0), glm::vec2(2, 2));
    // Just the release of finger 3: the ignored move adds no event, and the presses of the frame
    // before are no longer listed.
    EXPECT_EQ(InputSystem::Current()->FrameEvents().size(), 1u);
}

} // namespace
