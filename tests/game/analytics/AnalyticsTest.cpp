/*
 * Checks level reports from the game's calls down to the lines in the two outbox files.
 * LevelInfo's static calls reach the sinks registered with EventDispatcher, and the scene's sinks
 * write the rows that AppEvents and GameEvents read back as short strings. The dispatcher tests
 * register a Recorder instead, which keeps the calls in memory. The dispatcher and the app-events
 * SDK are reached through static calls, so each test builds its own runtime or scene before using
 * them. The session_end row appears only after Quit, so tests that expect it quit before reading.
 */
#include "engine/core/Time.h"
#include "engine/plugins/AnalyticsAppEvents.h"
#include "engine/scene/Project.h"
#include "engine/store/SettingsStore.h"
#include "game/Orvel.Analitics/Analitics.h"
#include "game/Orvel.Analitics/EventDispatcher.h"
#include "game/Orvel.Analitics/FBManager.h"
#include "game/Orvel.Analitics/GAEvents.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/analytics/AnalyticsFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using AnalyticsTests::AnalyticsScene;
using Orvel::Analitics::EventDispatcher;
using Shared::LevelInfo;
using Strings = std::vector<std::string>;

// A sink that writes down what it hears, and can fail on a level failure.
struct Recorder : EventDispatcher::IEventHandler {
    Recorder(std::string n, Strings* c, bool t = false) : name(std::move(n)), calls(c), throws(t) {}
    void LevelStarted(int id) override { Note("start", id); }
    void LevelFailed(int id) override {
        // Noted before the throw, so the list shows that the failing sink was reached.
        Note("fail", id);
        if (throws) {
            throw std::runtime_error("sink down");
        }
    }
    void LevelCompleted(int id) override { Note("complete", id); }
    void LogCustom(const std::string& eventId, int value) override { Note(eventId, value); }
    void Note(const std::string& what, int id) {
        calls->push_back(name + " " + what + " " + std::to_string(id));
    }
    std::string name;
    // Borrowed, not owned: the list has to outlive the reports sent to this sink. Several
    // recorders can share one list, which then shows the order between them.
    Strings* calls;
    bool throws;
};

// A sink that is a component, so it can be destroyed before the process ends.
struct ComponentSink : Engine::Component, Recorder {
    // AddComponent is called without arguments, so the list starts as null. The test has to set it
    // before the first report, because Note writes through it.
    ComponentSink() : Recorder("component", nullptr) {}
};

TEST(EventDispatcherTest, FansOutInRegistrationOrderOnceEachAndStopsAtAThrowingSink) {
    TestSupport::TestRuntime rt;
    // No sink: reports go nowhere and nothing is logged.
    EventDispatcher::OnLevelStarted(1);
    EventDispatcher::CustomEvent("x", 1);
    EXPECT_TRUE(rt.log->entries.empty());

    Strings calls;
    Recorder a("a", &calls, true);
    Recorder b("b", &calls);
    EventDispatcher::RegisterIventHandler(a);
    EventDispatcher::RegisterIventHandler(b);
    // The second registration of the same sink is refused with a log entry and leaves the count at
    // 2. Recorder is not a component, so the message falls back to "an event handler" where a
    // component's message has its object's name.
    EventDispatcher::RegisterIventHandler(a);
    EXPECT_EQ(rt.log->Messages(), Strings{"Analitics already contains this handler: an event "
                                          "handler"});
    EXPECT_EQ(EventDispatcher::HandlerCount(), 2);

    EventDispatcher::OnLevelStarted(3);
    EventDispatcher::OnLevelCompleted(4);
    EventDispatcher::CustomEvent("bonus", 5);
    // One report goes through all sinks before the next one starts, so the rows come in pairs, a
    // before b.
    EXPECT_EQ(calls, (Strings{"a start 3", "b start 3", "a complete 4", "b complete 4", "a bonus 5",
                              "b bonus 5"}));
    calls.clear();
    // `a` throws: `b` does not hear this report, and the failure reaches the caller.
    EXPECT_THROW(EventDispatcher::OnLevelFailed(6), std::runtime_error);
    EXPECT_EQ(calls, Strings{"a fail 6"});
}

TEST(EventDispatcherTest, ADestroyedComponentSinkIsNeverReachedAndTheWarningNamesASink) {
    TestSupport::TestRuntime rt;
    Strings calls;
    auto& object = rt->CreateObject("Sinks");
    auto* sink = object.AddComponent<ComponentSink>();
    sink->calls = &calls;
    EventDispatcher::RegisterIventHandler(*sink);
    EventDispatcher::RegisterIventHandler(*sink);
    EXPECT_EQ(rt.log->Messages().back(), "Analitics already contains this handler: Sinks");
    EventDispatcher::OnLevelStarted(1);
    // A frame runs between Destroy and the next report, so the check is about the state after that
    // frame: the sink has left the dispatcher by itself, the count is 0 and report 2 reaches
    // nobody.
    rt->Destroy(object);
    rt->RunFrame();
    EventDispatcher::OnLevelStarted(2);
    EXPECT_EQ(calls, Strings{"component start 1"});
    EXPECT_EQ(EventDispatcher::HandlerCount(), 0);
}

TEST(AnalyticsTest, EveryRowOfTheEventTableReachesItsOutbox) {
    AnalyticsScene scene;
    ASSERT_TRUE(scene.loaded);
    // Gives the reports a level number that cannot be mistaken for the default: with nothing
    // stored, the other tests here see level 1.
    scene.Runtime().Store().SetInt("LevelId", 12);
    scene.Runtime().RunFrame();
    LevelInfo::LevelStart();
    LevelInfo::LevelFailed();
    // Reports a failure of its own although the level has just failed, which is why each outbox
    // lists the failure twice.
    LevelInfo::DeadZoneReached(TestSupport::FindObject(scene.Runtime(), "Hub"));
    LevelInfo::FinishReached(); // the finish completes level 12
    // Called on the component directly, past the dispatcher, so only the app-events outbox gets a
    // row for it. LogAppEvent below goes to both.
    TestSupport::FindComponent<Orvel::Analitics::FBManager>(scene.Runtime(), "Analytics")
        .OnLevelAchieved(12);
    Analitics::LogAppEvent("custom_event", 7);
    // With the single frame above this makes 60 frames, one second of game time, which is the
    // value of session_end.
    scene.Runtime().RunFrames(59);
    scene.Runtime().Quit();

    EXPECT_EQ(scene.AppEvents(), (Strings{
                                     "app_event fb_mobile_activate_app",
                                     "app_event lvl_start 12",
                                     "app_event lvl_fail 12",
                                     "app_event lvl_fail 12",
                                     "app_event lvl_end 12",
                                     "app_event fb_mobile_level_achieved 12",
                                     "app_event custom_event 7",
                                 }));
    // A level report makes two rows here, a progression row and a design row. The progression row
    // carries the level as a name, with progress_0 for a failure and progress_100 for a
    // completion, while the design row carries the number 12.
    EXPECT_EQ(scene.GameEvents(),
              (Strings{
                  "design session_start", "progression start level_12", "design level_start 12",
                  "progression fail level_12 progress_0", "design level_failed 12",
                  "progression fail level_12 progress_0", "design level_failed 12",
                  "progression complete level_12 progress_100", "design level_end 12",
                  "design custom_event 7",
                  "design session_end 1", // 60 frames of 1/60 s
              }));
    EXPECT_EQ(Engine::AppEventsSdk::Get().ActivationCount(), 1);
}

TEST(AnalyticsTest, TheThreeWaysTheAppEventsSdkStarts) {
    {
        // Each block has a scene of its own, destroyed at the closing brace, so the handler count
        // starts afresh in the next one.
        SCOPED_TRACE("ready before the game: activated and registered at creation");
        AnalyticsScene scene(R"({"appEvents": {"initialisation": "ready"}})");
        ASSERT_TRUE(scene.loaded);
        EXPECT_EQ(Engine::AppEventsSdk::Get().ActivationCount(), 1);
        EXPECT_EQ(EventDispatcher::HandlerCount(), 2);
        LevelInfo::LevelStart();
        // The activation is counted above but leaves no row in this mode, unlike the next one,
        // where fb_mobile_activate_app comes first.
        EXPECT_EQ(scene.AppEvents(), Strings{"app_event lvl_start 1"});
    }
    {
        SCOPED_TRACE("succeeds after three frames: earlier reports reach game analytics only");
        AnalyticsScene scene(R"({"appEvents": {"initialisation": "succeeds", "afterFrames": 3}})");
        ASSERT_TRUE(scene.loaded);
        EXPECT_EQ(EventDispatcher::HandlerCount(), 1);
        LevelInfo::LevelStart();
        // Two frames are one short of afterFrames, so the SDK is still not ready; the single frame
        // below is the third, and the second sink registers in it.
        scene.Runtime().RunFrames(2);
        EXPECT_FALSE(Engine::AppEventsSdk::Get().IsInitialized());
        EXPECT_TRUE(scene.AppEvents().empty());
        scene.Runtime().RunFrame();
        EXPECT_EQ(EventDispatcher::HandlerCount(), 2);
        LevelInfo::LevelStart();
        EXPECT_EQ(scene.AppEvents(),
                  (Strings{"app_event fb_mobile_activate_app", "app_event lvl_start 1"}));
        // The first report was made before any frame had run, so its two rows stand ahead of
        // session_start.
        EXPECT_EQ(scene.GameEvents(), (Strings{"progression start level_1", "design level_start 1",
                                               "design session_start", "progression start level_1",
                                               "design level_start 1"}));
        EXPECT_EQ(Engine::AppEventsSdk::Get().ActivationCount(), 1);
    }
    {
        SCOPED_TRACE("fails: logged, never registered, a direct call warns and sends nothing");
        AnalyticsScene scene(R"({"appEvents": {"initialisation": "fails"}})");
        ASSERT_TRUE(scene.loaded);
        EXPECT_EQ(scene.LogCount("FBManager: failed to initialise the app-events SDK"), 1);
        EXPECT_EQ(EventDispatcher::HandlerCount(), 1);
        // The frame runs before the failure is reported, so session_start is the first row this
        // time.
        scene.Runtime().RunFrame();
        LevelInfo::LevelFailed();
        // The component exists even though it never registered, so a direct call still reaches it
        // and has to be turned down there, with a warning.
        TestSupport::FindComponent<Orvel::Analitics::FBManager>(scene.Runtime(), "Analytics")
            .OnLevelAchieved(2);
        EXPECT_EQ(scene.LogCount("FBManager does not initialized! Can't add "
                                 "fb_mobile_level_achieved event."),
                  1);
        EXPECT_TRUE(scene.AppEvents().empty());
        EXPECT_EQ(scene.GameEvents(),
                  (Strings{"design session_start", "progression fail level_1 progress_0",
                           "design level_failed 1"}));
        EXPECT_EQ(Engine::AppEventsSdk::Get().ActivationCount(), 0);
    }
}

TEST(AnalyticsTest, HidingPausesTheGameAndTheSessionEndsWithScaledTime) {
    AnalyticsScene scene;
    ASSERT_TRUE(scene.loaded);
    auto& sdk = Engine::AppEventsSdk::Get();
    scene.Runtime().RunFrames(30); // 0.5 s
    sdk.NotifyGameShown(false);
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f);
    scene.Runtime().RunFrames(60); // hidden: no game time passes
    // Changed while hidden to show that coming back sets the scale to 1 and restores nothing. Had
    // 0.5 stayed, the last 30 frames would add 0.25 s and the session would end at 0.75.
    Engine::Time::SetTimeScale(0.5f);
    sdk.NotifyGameShown(true);
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f); // whatever it was before
    scene.Runtime().RunFrames(30);              // 0.5 s
    scene.Runtime().Quit();
    // 0.5 s before hiding plus 0.5 s after makes 1; counting the 60 hidden frames too would give
    // 2.
    EXPECT_EQ(scene.GameEvents().back(), "design session_end 1");
}

TEST(AnalyticsTest, BadAppEventsSettingsNameTheirPlace) {
    struct Case {
        const char* section;
        const char* field;
    };
    // The expected field is the path of the offending value itself, down to the innermost key.
    // Unknown keys are refused as well as wrong types, unknown words, negative counts and
    // fractions.
    const Case cases[] = {
        {R"([1])", "/analytics"},
        {R"({"appEvent": {}})", "/analytics/appEvent"},
        {R"({"appEvents": 3})", "/analytics/appEvents"},
        {R"({"appEvents": {"initialisation": "later"}})", "/analytics/appEvents/initialisation"},
        {R"({"appEvents": {"afterFrames": -1}})", "/analytics/appEvents/afterFrames"},
        {R"({"appEvents": {"afterFrames": 1.5}})", "/analytics/appEvents/afterFrames"},
        {R"({"appEvents": {"frames": 2}})", "/analytics/appEvents/frames"},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        // The line break puts the analytics section on the second line of the file, which is what
        // the check of the error's line relies on.
        dir.Write("project.json",
                  std::string("{\"scenes\": [\"scenes/A.json\"],\n \"analytics\": ") + c.section +
                      "}");
        // Loaded outside the try block, so the expected error has to come from FromProject and not
        // from reading the project.
        const Engine::Project project = Engine::Project::Load(dir.Path());
        try {
            Engine::AppEventsSdk::FromProject(project);
            ADD_FAILURE() << "accepted " << c.section;
        } catch (const Engine::ContentException& e) {
            EXPECT_EQ(e.Error().field, c.field) << c.section;
            EXPECT_EQ(e.Error().line, 2) << c.section;
        }
    }
}

TEST(AnalyticsOutboxTest, LinesAreNumberedOnAcrossRunsAfterALineCutShort) {
    TestSupport::TempDir data;
    const auto outbox = AnalyticsTests::GameAnalyticsOutbox(data.Path());
    for (int run = 0; run < 2; ++run) {
        // Both runs use the same data folder, so the second one finds the outbox the first one
        // left behind.
        TestSupport::TestRuntime rt({}, data.Path());
        auto& o = rt->CreateObject("Sinks");
        o.AddComponent<Orvel::Analitics::GAEvents>();
        rt->RunFrame();
        rt->Quit();
        if (run == 0) {
            // A program killed in the middle of a line.
            std::ofstream(outbox, std::ios::app | std::ios::binary) << R"({"seq": 3, "ki)";
        }
    }
    std::ifstream in(outbox);
    std::string line;
    Strings names;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Parsing the fragment would throw. It is still counted, so the next line is expected to
        // have seq 4.
        if (number == 3) {
            continue; // the cut line stays as it was, on a line of its own
        }
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j.at("seq"), number);
        names.push_back(j.at("name"));
    }
    EXPECT_EQ(names, (Strings{"session_start", "session_end", "session_start", "session_end"}));
}

} // namespace

namespace {

TEST(AnalyticsTest, AThrowingSinkStopsAtTheBridgeAndTheGameGoesOn) {
    AnalyticsScene scene;
    ASSERT_TRUE(scene.loaded);
    Strings calls;
    Recorder thrower("thrower", &calls, true);
    // Being last matters: a throwing sink cuts off the ones after it, so registered first it would
    // keep the failure out of both outboxes.
    EventDispatcher::RegisterIventHandler(thrower); // after both sinks of the scene
    // Returns normally although a sink throws. The dispatcher lets the exception through, as the
    // first test shows, and here it ends as one log entry holding the exception's text.
    LevelInfo::LevelFailed();
    EXPECT_EQ(calls, Strings{"thrower fail 1"});
    EXPECT_EQ(scene.LogCount("Analitics: reporting the level failure failed in a sink: sink down"),
              1);
    // No frame has run yet, so the activation row was already written while the scene loaded.
    EXPECT_EQ(scene.AppEvents(),
              (Strings{"app_event fb_mobile_activate_app", "app_event lvl_fail 1"}));
    scene.Runtime().RunFrame(); // the frame loop carries on
}

} // namespace
