/*
 * Plays simulated touch and mouse input into a small canvas scene and checks which events
 * GameInput reports and where it puts the cursor. A listener component writes each event it hears
 * into one shared list, and the tests compare that list and the static GameInput getters with
 * expected values. A test first calls Open, which builds the scene and runs the input's first
 * frame, then alternates finger actions with Frame, because an action shows its effect once a
 * frame has run. The expected numbers rest on a 1080x1920 screen and frames of 1/60 s.
 */
#include "game/Shared/GameInput.h"
#include "engine/core/Time.h"
#include "engine/ui/PointerHandlers.h"
#include "tests/engine/ui/SceneText.h"

#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Shared::GameInput;

// One event as it was heard, stamped with the engine's clock at that moment so that tests can
// compare times between frames.
struct Heard {
    std::string event;
    glm::vec2 at{0};
    int frame = 0;
    float time = 0;
};
// Outlives the fixture, which GoogleTest creates anew for each test, so Open empties it. Tests
// also clear it midway to count from a chosen moment.
std::vector<Heard> heard;

// Hears the four lists from its creation on.
struct InputListener : Engine::Component {
    void OnCreate() override {
        GameInput::CursorPressedEvent.Subscribe<&InputListener::Pressed>(this);
        GameInput::CursorPreparedEvent.Subscribe<&InputListener::Prepared>(this);
        GameInput::CursorUpdatedEvent.Subscribe<&InputListener::Updated>(this);
        GameInput::CursorReleasedEvent.Subscribe<&InputListener::Released>(this);
    }
    // The lists are static members of GameInput and do not go away with a scene or runtime, while
    // the subscriptions name this object. Each Subscribe in OnCreate therefore needs its
    // Unsubscribe here, or a later event would call a destroyed listener.
    void OnDestroy() override {
        GameInput::CursorPressedEvent.Unsubscribe<&InputListener::Pressed>(this);
        GameInput::CursorPreparedEvent.Unsubscribe<&InputListener::Prepared>(this);
        GameInput::CursorUpdatedEvent.Unsubscribe<&InputListener::Updated>(this);
        GameInput::CursorReleasedEvent.Unsubscribe<&InputListener::Released>(this);
    }
    static void Add(const char* e, glm::vec2 at) {
        heard.push_back({e, at, Engine::Time::FrameCount(), Engine::Time::GameTime()});
    }
    void Pressed(glm::vec2 p) { Add("pressed", p); }
    void Prepared(glm::vec2 p) { Add("prepared", p); }
    void Updated(glm::vec2 p) { Add("updated", p); }
    // This event carries no position. The zero is a filler, and Events() leaves it out of the
    // text.
    void Released() { Add("released", {0, 0}); }
};

int Count(const char* event) {
    int n = 0;
    for (const Heard& h : heard) {
        n += h.event == event ? 1 : 0;
    }
    return n;
}

// A full-screen input surface confined to the drag area x 100..900, y 200..1500, and a
// button in the top left corner that is not part of the surface.
std::string InputScene(const std::string& inputFields) {
    // Doubled braces are literal ones for fmt; the single pair after _availableRect takes the
    // extra fields, with a leading comma only when there are any, so the JSON stays valid. The
    // surface's image has zero alpha, yet the surface still receives presses. The button covers x
    // 0..200, y 1720..1920, which is where a test must press to miss the surface.
    return fmt::format(R"({{"objects": [
        {{"name": "Canvas", "components": [{{"type": "UI.RectTransform"}}, {{"type": "UI.Canvas"}}],
         "children": [
            {{"name": "Surface", "components": [
                {{"type": "UI.RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}},
                {{"type": "UI.Image", "_color": [0, 0, 0, 0]}},
                {{"type": "Shared.GameInput", "_availableRect": "Canvas/Surface/Drag" {}}}],
             "children": [{{"name": "Drag", "components": [{{"type": "UI.RectTransform",
                "_anchorMin": [0, 0], "_anchorMax": [0, 0], "_pivot": [0, 0],
                "_anchoredPosition": [100, 200], "_sizeDelta": [800, 1300]}}]}}]}},
            {{"name": "Button", "components": [
                {{"type": "UI.RectTransform", "_anchorMin": [0, 1], "_anchorMax": [0, 1], "_pivot": [0, 1], "_sizeDelta": [200, 200]}},
                {{"type": "UI.Image"}}, {{"type": "UI.Button"}}]}}
         ]}}
    ]}})",
                       inputFields.empty() ? "" : ", " + inputFields);
}

class GameInputTest : public ::testing::Test {
protected:
    // Starts a test from a known state: an empty list, a fresh runtime and one frame already run.
    // Passing nullopt as the device gives a scene without any input device, and files adds further
    // scenes to load. It can be called repeatedly within one test, as the loops over cases do. It
    // has to return void because ASSERT_TRUE returns from the enclosing function.
    void
    Open(const std::string& fields,
         std::optional<Engine::SimulatedInput::Kind> device = Engine::SimulatedInput::Kind::Touch,
         const std::map<std::string, std::string>& files = {}) {
        heard.clear();
        scene.reset(); // one runtime at a time
        scene = std::make_unique<TestSupport::SceneText>(InputScene(fields), glm::ivec2(1080, 1920),
                                                         device, files);
        ASSERT_TRUE(scene->loaded) << scene->Log().Messages().back();
        Engine::SceneObject& listener = (*scene)->CreateObject("Listener");
        // Added after the scene has loaded, so events raised during loading are not heard. The
        // object is marked to survive loads because one test switches scenes and must still hear
        // the release that follows.
        listener.AddComponent<InputListener>();
        (*scene)->MarkSurvivesLoads(listener);
        (*scene)->RunFrame(); // the input's first frame
        // The first frame is idle and reports a release where there is a device. Dropping it lets
        // tests count from zero, such as exactly 5 releases after 5 frames.
        heard.clear();
    }
    void Frame(int n = 1) { (*scene)->RunFrames(n); }
    Engine::SimulatedInput& Finger() { return *scene->input; }
    // The events as text, in the order heard. Whole coordinates print without decimals, so a press
    // at (540, 992) reads "pressed 540,992".
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const Heard& h : heard) {
            out.push_back(h.event == "released" ? h.event
                                                : fmt::format("{} {},{}", h.event, h.at.x, h.at.y));
        }
        return out;
    }

    std::unique_ptr<TestSupport::SceneText> scene;
};

TEST_F(GameInputTest, AbsoluteModeOffsetsTheCursorByScreenHeights) {
    // The shift is a share of the screen's height: 0.1 of 1920 is 192, so a finger at y 800 puts
    // the cursor at 992.
    Open(R"("_startShift": {"Delta": [0, 0.1]})");
    EXPECT_TRUE(
        scene->Log().Contains("Draw drag rect (x:100.00, y:200.00, width:800.00, height:1300.00)"));
    EXPECT_EQ(GameInput::CursorDelta(), glm::vec2(0, 192));
    Finger().Press({540, 800});
    Frame();
    // The press reaches the surface before the frame's poll, so the held step of the same
    // frame already reports.
    EXPECT_EQ(Events(), (std::vector<std::string>{"pressed 540,992", "updated 540,992"}));
    EXPECT_TRUE(GameInput::IsPressed());
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(540, 992));
    EXPECT_NEAR(GameInput::PrepareProgress(), 1.0f / 30, 1e-4f); // one frame of 0.5 s
}

TEST_F(GameInputTest, EachAxisIsClampedOnItsOwn) {
    Open(R"("_startShift": {"Delta": [0, 0.1]})");
    Finger().Press({50, 1700}); // left of the drag area, and above it with the offset
    Frame();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().event, "pressed");
    EXPECT_EQ(heard.front().at, glm::vec2(100, 1500));
    struct Case {
        glm::vec2 finger, cursor;
    };
    // The offset of 192 is added before clamping. The first case gives y 100 + 192 = 292, which is
    // kept, while x 1000 is cut to 900. The second gives y -300 + 192 = -108, which is raised to
    // 200.
    const Case cases[] = {
        {{1000, 100}, {900, 292}},  // right of it: x only
        {{500, -300}, {500, 200}},  // below it: y only
        {{-20, 2000}, {100, 1500}}, // both
        {{400, 800}, {400, 992}},   // inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finger.x << "," << c.finger.y);
        Finger().Move(c.finger);
        Frame();
        EXPECT_EQ(GameInput::CursorPosition(), c.cursor);
    }
}

TEST_F(GameInputTest, PreparedOncePerPressAfterThePrepareTime) {
    Open("");
    Finger().Press({500, 500});
    Frame();
    const float pressTime = heard.front().time;
    // 40 frames are about 0.67 s, enough to pass the prepare time of 0.5 s and then show that the
    // event does not repeat.
    Frame(40);
    ASSERT_EQ(Count("prepared"), 1);
    Heard prepared;
    float before = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        if (heard[i].event == "prepared") {
            prepared = heard[i];
            before = heard[i - 1].time; // the previous frame's update
            break;
        }
    }
    EXPECT_GT(prepared.time, pressTime + 0.5f);
    // Together with the check above, this pins the event to the first frame later than 0.5 s after
    // the press. It also fixes the order within that frame: prepared comes before updated,
    // otherwise the entry before it would carry the same time.
    EXPECT_LE(before, pressTime + 0.5f);
    EXPECT_EQ(Count("updated"), 41);

    // A new press prepares again; one released before the time never does.
    Finger().Release();
    Frame();
    heard.clear();
    Finger().Press({500, 500});
    // Held for a third of a second, then idle for half a second. The total passes 0.5 s, so a
    // timer that kept running after the release would be caught.
    Frame(20);
    Finger().Release();
    Frame(30);
    EXPECT_EQ(Count("pressed"), 1);
    EXPECT_EQ(Count("prepared"), 0);
}

TEST_F(GameInputTest, ReleasedEveryIdleFrame) {
    Open("");
    Frame(5);
    EXPECT_EQ(Count("released"), 5);
    Finger().Press({500, 500});
    Frame(3);
    EXPECT_EQ(Count("released"), 5);
    EXPECT_EQ(Count("updated"), 3);
    Finger().Release();
    // The frame that sees the release already counts as idle, so four frames add four releases: 5
    // + 4 = 9.
    Frame(4);
    EXPECT_EQ(Count("released"), 9);
    EXPECT_FALSE(GameInput::IsPressed());
}

TEST_F(GameInputTest, AFingerThatWentDownElsewhereIsIgnored) {
    Open("");
    Finger().Press({100, 1800}); // on the button
    Frame();
    Finger().Move({540, 960}); // dragged over the surface
    Frame(3);
    // A finger that is down without having pressed the surface yields no event at all, not even a
    // release. The message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(heard.empty()) << Events().front();
    EXPECT_FALSE(GameInput::IsPressed());
    Finger().Release();
    Frame();
    EXPECT_EQ(Events(), std::vector<std::string>{"released"});
}

TEST_F(GameInputTest, APressHeldAcrossASceneLoadIsReleased) {
    Open("", Engine::SimulatedInput::Kind::Touch,
         {{"scenes/Other.json", InputScene(R"("_startShift": {"StartPos": [0.5, 0.5]})")}});
    Finger().Press({300, 400});
    Frame(2);
    ASSERT_TRUE(GameInput::IsPressed());
    (*scene)->LoadScene(1);
    heard.clear();
    Frame(3); // the finger stays down
    // One release in three frames, where an idle input would give three: the old press is ended
    // once, and the finger still down neither presses the new surface nor counts as idle.
    EXPECT_EQ(Events(), std::vector<std::string>{"released"});
    EXPECT_FALSE(GameInput::IsPressed());
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(540, 960)); // the new scene's start
}

TEST_F(GameInputTest, EasingCoversAShareOfTheDistanceEachFrame) {
    struct Case {
        const char* coef;
        float share;
    };
    // The share is the coefficient times the frame's length, capped at 1: 10/60 is 1/6, 60/60 is
    // 1, and 120/60 would be 2. Without the cap the last case would shoot past the finger.
    for (const Case& c : {Case{"10", 1.0f / 6}, Case{"60", 1}, Case{"120", 1}}) {
        SCOPED_TRACE(c.coef);
        Open(std::string(R"("_smoothed": true, "_smoothCoef": )") + c.coef);
        Finger().Press({300, 800});
        Frame();
        EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(300, 800)); // a press jumps
        Finger().Move({840, 800});
        float expected = 300;
        for (int i = 0; i < 8; ++i) {
            Frame();
            // With a share of 1/6 the cursor goes from 300 to 390, then 465: each step covers a
            // sixth of what is left, not of the whole way.
            expected += (840 - expected) * c.share;
            EXPECT_NEAR(GameInput::CursorPosition().x, expected, 1e-2f) << "frame " << i;
            EXPECT_LE(GameInput::CursorPosition().x, 840);
        }
    }
}

TEST_F(GameInputTest, RelativeModeMovesByTheFingersMovement) {
    Open(R"("_startShift": {"StartPos": [0.5, 0.3], "IsRelativePosition": true})");
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(540, 576));
    Finger().Press({100, 1000});
    Frame();
    EXPECT_EQ(heard.front().at, glm::vec2(540, 576));
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(540, 576));
    Finger().Move({130, 990});
    Frame();
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(570, 566));
    // The unclamped target goes 1000 to the right, from 570 to 1570, and the cursor stops at 900.
    // Moving back to 1100 leaves the target at 1540, still outside; at 100 it is 540 and the
    // cursor follows again.
    Finger().Move({1130, 990});
    Frame();
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(900, 566));
    // Only the cursor is clamped, not the target: coming back from beyond the edge takes
    // as far as the finger went beyond it.
    Finger().Move({1100, 990});
    Frame();
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(900, 566));
    Finger().Move({100, 990});
    Frame();
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(540, 566));
}

TEST_F(GameInputTest, AStartPositionOutsideTheAreaIsClampedByTheFirstStep) {
    // The shares give (10.8, 1900.8), outside the drag area on both axes. The step that clamps
    // them has already run inside Open.
    Open(R"("_startShift": {"StartPos": [0.01, 0.99]})");
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(100, 1500));
}

TEST_F(GameInputTest, ASecondFingerNeitherPressesAgainNorMovesTheCursor) {
    struct Case {
        const char* fields;
        glm::vec2 cursor; // where the first finger's press left the cursor
    };
    const Case cases[] = {
        {"", {300, 400}},
        {R"("_startShift": {"StartPos": [0.5, 0.3], "IsRelativePosition": true})", {540, 576}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Open(c.fields);
        Finger().Press({300, 400}, 0);
        // Ten frames bring the progress to about 10/30, so a restart by the second finger would be
        // plain to see: 1/30 instead of 11/30.
        Frame(10);
        const float prepare = GameInput::PrepareProgress();
        heard.clear();
        Finger().Press({700, 900}, 1);
        Frame();
        EXPECT_EQ(Events(),
                  std::vector<std::string>{fmt::format("updated {},{}", c.cursor.x, c.cursor.y)});
        EXPECT_EQ(GameInput::CursorPosition(), c.cursor);
        EXPECT_NEAR(GameInput::PrepareProgress(), prepare + 1.0f / 30, 1e-4f); // not restarted
        // The first finger still leads, from where it was, whatever the second one does.
        Finger().Move({710, 880}, 1);
        // Both modes expect the same shift of (30, -10): the absolute cursor follows the finger to
        // (330, 390), and the relative one adds the movement to its start.
        Finger().Move({330, 390}, 0);
        Frame();
        EXPECT_EQ(GameInput::CursorPosition(), c.cursor + glm::vec2(30, -10));
        Finger().Release(1);
        Frame();
        // A tap of the second finger within one frame.
        Finger().Press({800, 300}, 1);
        Finger().Release(1);
        Frame();
        EXPECT_EQ(GameInput::CursorPosition(), c.cursor + glm::vec2(30, -10));
        EXPECT_EQ(Count("pressed"), 0);
    }
}

TEST_F(GameInputTest, FingersThatComeTogetherMakeOnePressAndAFreshFingerANewOne) {
    Open("");
    // Two fingers down in one frame: the first is the press.
    Finger().Press({300, 400}, 0);
    Finger().Press({700, 900}, 1);
    Frame();
    EXPECT_EQ(Events(), (std::vector<std::string>{"pressed 300,400", "updated 300,400"}));
    Finger().Release(0);
    Finger().Release(1);
    Frame();
    heard.clear();
    // A finger lifted and another put down within one frame: a new press there.
    Finger().Press({300, 400}, 0);
    Frame();
    // Without a frame between the two calls, the input sees a finger down both before and after.
    // It must notice that it is a different finger and raise a second press, not carry on the
    // first.
    Finger().Release(0);
    Finger().Press({600, 700}, 1);
    Frame();
    EXPECT_EQ(Count("pressed"), 2);
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(600, 700));
}

TEST_F(GameInputTest, TheMouseIsPolledWhenThereIsNoTouchScreen) {
    Open("", Engine::SimulatedInput::Kind::Mouse);
    Finger().Press({400, 600});
    Frame();
    Finger().Move({450, 650});
    Frame();
    Finger().Release();
    Frame();
    // The update in the frame of the move is expected to carry the position from before it,
    // 400,600. The new position is read from CursorPosition after the release.
    EXPECT_EQ(Events(), (std::vector<std::string>{"pressed 400,600", "updated 400,600",
                                                  "updated 400,600", "released"}));
    EXPECT_EQ(GameInput::CursorPosition(), glm::vec2(450, 650));
}

TEST_F(GameInputTest, WithoutAnyDeviceOnlyPressesAreHeard) {
    Open("", std::nullopt);
    EXPECT_TRUE(scene->Log().Contains("No any supported input devices detected!"));
    Engine::PointerEventData down;
    down.position = {500, 500};
    // No device can deliver a press here, so the handler is called directly. With nothing to poll,
    // the five frames bring neither updates nor a release, and the press stays held.
    GameInput::Instance->OnPointerDown(down);
    Frame(5);
    EXPECT_EQ(Events(), std::vector<std::string>{"pressed 500,500"});
    EXPECT_TRUE(GameInput::IsPressed());
}

} // namespace
