/*
 * Pins down when a component's calls happen and in what order, from creation to quitting. A
 * recording component appends the object's name and the call to one shared list, and each test
 * compares that list with the exact sequence it expects. Tests clear the list after their setup,
 * so only the calls under test are compared. Other small components change the scene from inside
 * their own calls, to show when such changes take effect. Frames advance by a fixed time, which
 * makes the number of physics steps predictable.
 */
#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/TypeRegistry.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Shared by all tests here, because components have no link to the fixture.
std::vector<std::string> events;

struct Recorder : Engine::Component {
    void Note(const char* what) { events.push_back(GetSceneObject().Name() + "." + what); }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnFirstFrame() override { Note("first"); }
    void OnPhysicsStep() override { Note("step"); }
    void OnFrame() override { Note("frame"); }
    void OnAfterFrame() override { Note("after"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    void OnQuit() override { Note("quit"); }
    void Ping() { Note("ping"); }
    // Makes Ping reachable by name, which is how InvokeLater finds it.
    static void Reflect(Engine::Fields<Recorder>& f) { f.Operation("Ping", &Recorder::Ping); }
};
ENGINE_REGISTER_COMPONENT(Recorder, "Tests.Recorder")

// No per-frame work: must stay off every loop.
struct Idle : Engine::Component {};

class LifecycleTest : public ::testing::Test {
protected:
    // Starts each test empty, whatever the previous test left in the list, including calls noted
    // while its runtime was torn down.
    void SetUp() override { events.clear(); }
    TestSupport::TestRuntime rt;
};

TEST_F(LifecycleTest, OneFrameRunsTheCallsInOrder) {
    auto& a = rt->CreateObject("a");
    a.AddComponent<Recorder>();
    auto& b = rt->CreateObject("b");
    b.AddComponent<Recorder>();
    // No frame has run yet: create and enable come from AddComponent itself, so a's pair is
    // complete before b's begins.
    EXPECT_EQ(events, (std::vector<std::string>{"a.create", "a.enable", "b.create", "b.enable"}));
    events.clear();
    rt->RunFrame(); // 1/60 s: no physics step yet (0.02 s)
    EXPECT_EQ(events, (std::vector<std::string>{"a.first", "b.first", "a.frame", "b.frame",
                                                "a.after", "b.after"}));
    events.clear();
    rt->RunFrame(); // 2/60 s > 0.02 s: one step before the frame calls
    EXPECT_EQ(events, (std::vector<std::string>{"a.step", "b.step", "a.frame", "b.frame", "a.after",
                                                "b.after"}));
}

TEST_F(LifecycleTest, HeadlessFramesAndFixedStepsAreExact) {
    auto& a = rt->CreateObject("a");
    a.AddComponent<Recorder>();
    rt->RunFrames(60);
    int steps = 0;
    for (const auto& e : events) {
        steps += e == "a.step" ? 1 : 0;
    }
    // A time sum that fell just short of the last step would give 49.
    EXPECT_EQ(steps, 50); // one second of 0.02 s steps
    EXPECT_FLOAT_EQ(Engine::Time::GameTime(), 1.0f);
    EXPECT_EQ(Engine::Time::FrameCount(), 60);
}

TEST_F(LifecycleTest, InactiveObjectsWaitForActivation) {
    auto& parent = rt->CreateObject("p");
    // Switched off before the recorder is added, so that even its create call is held back.
    parent.SetActive(false);
    auto& child = rt->CreateObject("c", &parent.GetTransform());
    auto* rec = child.AddComponent<Recorder>();
    EXPECT_FALSE(child.ActiveInHierarchy());
    rt->RunFrames(3);
    EXPECT_TRUE(events.empty());
    parent.SetActive(true);
    // Activation makes both calls at once; the first-frame call waits for the next frame.
    EXPECT_EQ(events, (std::vector<std::string>{"c.create", "c.enable"}));
    events.clear();
    rt->RunFrame();
    // This is the fourth frame, and 4/60 s passes 0.06 s, so a physics step falls due in it as
    // well. The first-frame call must come ahead of that too.
    EXPECT_EQ(events.front(), "c.first");
    events.clear();
    rec->SetEnabled(false);
    rt->RunFrame();
    EXPECT_EQ(events, (std::vector<std::string>{"c.disable"}));
    events.clear();
    // The component is already disabled, so switching its parent off must not bring a second
    // disable call.
    parent.SetActive(false);
    rec->SetEnabled(true); // enabled but inactive: no enable call
    EXPECT_TRUE(events.empty());
}

TEST_F(LifecycleTest, ReparentingFollowsTheNewParentsActiveState) {
    auto& off = rt->CreateObject("off");
    off.SetActive(false);
    auto& a = rt->CreateObject("a");
    a.AddComponent<Recorder>();
    events.clear();
    a.GetTransform().SetParent(&off.GetTransform());
    EXPECT_FALSE(a.ActiveInHierarchy());
    EXPECT_EQ(events, (std::vector<std::string>{"a.disable"}));
    events.clear();
    a.GetTransform().SetParent(nullptr);
    EXPECT_TRUE(a.ActiveInHierarchy());
    // No second create: a component is created once, however often it is enabled.
    EXPECT_EQ(events, (std::vector<std::string>{"a.enable"}));
}

TEST_F(LifecycleTest, DestructionIsDeferredToTheEndOfTheFrame) {
    auto& a = rt->CreateObject("a");
    a.AddComponent<Recorder>();
    auto& child = rt->CreateObject("child", &a.GetTransform());
    child.AddComponent<Recorder>();
    Engine::Ref<Engine::SceneObject> ref(&a);
    Engine::Ref<Engine::SceneObject> childRef(&child);
    rt->RunFrame();
    events.clear();
    // Only the parent is named; the child has to go with it.
    rt->Destroy(a);
    EXPECT_TRUE(ref); // still there until the end of the frame
    rt->RunFrame();
    // The frame still ran for both, then disables, then destroys.
    EXPECT_EQ(events, (std::vector<std::string>{"a.step", "child.step", "a.frame", "child.frame",
                                                "a.after", "child.after", "a.disable",
                                                "child.disable", "a.destroy", "child.destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(ref == childRef); // neither names a live object
}

// Adds a component to its own object from its disable and destroy calls.
struct AddsOnTheWayOut : Engine::Component {
    // Grows the object's component list while its components are being told that they are disabled
    // or destroyed.
    void OnDisable() override { GetSceneObject().AddComponent<Recorder>(); }
    void OnDestroy() override { GetSceneObject().AddComponent<Recorder>(); }
};

TEST_F(LifecycleTest, ComponentsAddedAsTheirObjectGoesAway) {
    auto& a = rt->CreateObject("a");
    a.AddComponent<AddsOnTheWayOut>();
    a.AddComponent<Recorder>();
    rt->RunFrame();
    events.clear();
    // Deactivated: the component added during the disable calls waits for activation.
    a.SetActive(false);
    EXPECT_EQ(events, (std::vector<std::string>{"a.disable"}));
    events.clear();
    a.SetActive(true);
    // The first enable belongs to the original recorder. The create and enable after it belong to
    // the one added during deactivation.
    EXPECT_EQ(events, (std::vector<std::string>{"a.enable", "a.create", "a.enable"}));
    // Uses up the new recorder's first-frame call, so that it doesn't show in the sequence below.
    rt->RunFrame();
    events.clear();
    // Destroyed: what its calls add goes with it and never runs.
    rt->Destroy(a);
    rt->RunFrames(2);
    // Every call appears twice for the two recorders that existed before Destroy. Those added by
    // the disable and destroy calls would show up as further entries, and the second frame would
    // show any that outlived the object.
    EXPECT_EQ(events, (std::vector<std::string>{"a.step", "a.step", "a.frame", "a.frame", "a.after",
                                                "a.after", "a.disable", "a.disable", "a.destroy",
                                                "a.destroy"}));
}

TEST_F(LifecycleTest, ComponentsWithoutPerFrameWorkAreOnNoLoop) {
    auto& a = rt->CreateObject("a");
    auto* idle = a.AddComponent<Idle>();
    auto* rec = a.AddComponent<Recorder>();
    EXPECT_EQ(idle->CallMask(), 0u);
    // Recorder also overrides the create, enable, disable, destroy and quit calls, but these have
    // no bit in the mask.
    EXPECT_EQ(rec->CallMask(), Engine::kCallPhysicsStep | Engine::kCallFrame |
                                   Engine::kCallAfterFrame | Engine::kCallFirstFrame);
}

TEST_F(LifecycleTest, DelayedCallsRunOnTimeEvenWhileInactive) {
    auto& a = rt->CreateObject("a");
    auto* rec = a.AddComponent<Recorder>();
    rec->InvokeLater("Ping", 0.5f);
    rec->InvokeLater("Nope", 0.1f);
    // The unknown name is reported when the call is requested, not when it would fall due.
    EXPECT_TRUE(rt.log->Contains("No operation 'Nope' to call later on Tests.Recorder"));
    a.SetActive(false);
    events.clear();
    int pingFrame = -1;
    // The limit of 60 frames ends the loop if the ping never comes; pingFrame then stays -1 and
    // the check fails.
    for (int i = 0; i < 60 && pingFrame < 0; ++i) {
        rt->RunFrame();
        if (!events.empty() && events.back() == "a.ping") {
            pingFrame = i;
        }
    }
    EXPECT_EQ(pingFrame, 30); // the first frame whose game time reaches 0.5 s
}

// Switches its target on in one step of the frame, once.
struct Switcher : Engine::Component {
    enum class When { PhysicsStep, Frame, DelayedCall, AfterFrame };
    When when = When::PhysicsStep;
    Engine::Ref<Engine::SceneObject> target;
    void SwitchOn(When now) {
        // Without a target nothing happens, so a switcher can run through whole frames before it
        // is armed.
        if (now == when && target) {
            target->SetActive(true);
            // These calls come round every frame; dropping the target keeps the switch to a single
            // time.
            target.Reset();
        }
    }
    void OnPhysicsStep() override { SwitchOn(When::PhysicsStep); }
    void OnFrame() override { SwitchOn(When::Frame); }
    void OnAfterFrame() override { SwitchOn(When::AfterFrame); }
    void Switch() { SwitchOn(When::DelayedCall); }
    static void Reflect(Engine::Fields<Switcher>& f) { f.Operation("Switch", &Switcher::Switch); }
};
ENGINE_REGISTER_COMPONENT(Switcher, "Tests.Switcher")

// Marks where the input and drawing steps fall among the components' calls.
struct StepMarks : Engine::System {
    void PollInput() override { events.emplace_back("input"); }
    void Draw() override { events.emplace_back("draw"); }
};

TEST_F(LifecycleTest, ComponentsSwitchedOnDuringAFrameHaveTheirFirstFrameBeforeTheNextStep) {
    using When = Switcher::When;
    struct Case {
        When when;
        std::vector<std::string> frame;
    };
    // A component switched on during a step misses the rest of that step but joins the later ones.
    // Switched on in the physics step, c still gets its frame and after calls; in the frame step
    // or a delayed call, only after; in the after step, neither. Its first-frame call comes before
    // the next mark or loop in every case.
    const Case cases[] = {
        {When::PhysicsStep,
         {"c.create", "c.enable", "c.first", "input", "c.frame", "c.after", "draw"}},
        {When::Frame, {"input", "c.create", "c.enable", "c.first", "c.after", "draw"}},
        {When::DelayedCall, {"input", "c.create", "c.enable", "c.first", "c.after", "draw"}},
        {When::AfterFrame, {"input", "c.create", "c.enable", "c.first", "draw"}},
    };
    rt->AddSystem(std::make_unique<StepMarks>());
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.when));
        auto& target = rt->CreateObject("c");
        target.SetActive(false);
        target.AddComponent<Recorder>();
        auto* switcher = rt->CreateObject("s").AddComponent<Switcher>();
        switcher->when = k.when;
        // Frames of 0.025 s: one physics step in each.
        rt->RunFrame(0.025);
        // Armed only after one full frame, so the switcher's own start is over and the switch
        // falls in the frame being recorded.
        switcher->target = &target;
        if (k.when == When::DelayedCall) {
            // A delay of zero makes the call due in the very next frame.
            switcher->InvokeLater("Switch", 0);
        }
        events.clear();
        rt->RunFrame(0.025);
        EXPECT_EQ(events, k.frame);
        rt->Destroy(target);
        rt->Destroy(switcher->GetSceneObject());
        // Carries out both deferred destructions, so the next case starts without this case's
        // objects in the shared runtime.
        rt->RunFrame(0.025);
    }
}

TEST_F(LifecycleTest, QuitCallsReachEveryCreatedComponentOnce) {
    auto& a = rt->CreateObject("a");
    a.AddComponent<Recorder>();
    events.clear();
    rt->Quit();
    rt->Quit();
    // The second Quit adds nothing, and no disable or destroy call comes with the first. The
    // component gets its quit call although no frame has run.
    EXPECT_EQ(events, (std::vector<std::string>{"a.quit"}));
}

} // namespace
