#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/SimulatedInput.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/Game.UI/ProgressSlider.h"
#include "game/Shared/LevelInfo.h"
#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace {

using Shared::LevelInfo;

// The bundled project from its bootstrap scene, as a fresh install starts it (in the first
// tutorial), with a finger to press the interface.
class BundledInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        finger = &TestSupport::UseFinger(*rt);
        ASSERT_TRUE(rt->LoadSceneNow(0));
        rt->RunFrames(3);
        ASSERT_EQ(rt->ActiveSceneName(), "Tutorial1");
    }
    Engine::SceneObject& Find(std::string_view path) {
        return TestSupport::FindObject(*rt, std::string(path));
    }
    glm::vec2 Middle(std::string_view path) {
        const auto c = Find(path).GetComponent<Engine::RectTransform>()->WorldCorners();
        return (glm::vec2(c[0]) + glm::vec2(c[2])) * 0.5f;
    }
    void Tap(glm::vec2 at) {
        finger->Press(at);
        rt->RunFrame();
        finger->Release();
        rt->RunFrame();
    }
    int LogCount(std::string_view message) {
        int n = 0;
        for (const auto& m : rt.log->Messages()) {
            n += m == message ? 1 : 0;
        }
        return n;
    }

    TestSupport::TestRuntime rt{TestSupport::BundledContent()};
    Engine::SimulatedInput* finger = nullptr;
};

TEST_F(BundledInterfaceTest, TheFirstPressStartsTheLevel) {
    EXPECT_EQ(TestSupport::ComponentOf<Engine::Label>(Find("Interface/Title")).Text(),
              "Level 1: Learn to reshape");
    EXPECT_TRUE(Find("Interface/StartGate/Hint").ActiveSelf());
    EXPECT_FALSE(Find("Interface/Cursor/Marker").ActiveSelf());
    Tap({540, 800});
    EXPECT_EQ(LogCount("Level start"), 1);
    EXPECT_FALSE(Find("Interface/StartGate/Hint").ActiveSelf());
    EXPECT_FALSE(Find("Interface/StartGate/Hand").ActiveSelf());
}

TEST_F(BundledInterfaceTest, RestartButtonReloadsTheLevelThroughTheHub) {
    LevelInfo::LevelFailed();
    rt->RunFrame();
    // The panel's content waits a second, so the player sees the figure thrown first.
    ASSERT_FALSE(Find("Interface/FailPanel/RestartButton").ActiveSelf());
    rt->RunFrames(61);
    ASSERT_TRUE(Find("Interface/FailPanel/RestartButton").ActiveSelf());
    const Engine::SceneObject* before = &Find("Interface");
    Tap(Middle("Interface/FailPanel/RestartButton"));
    EXPECT_EQ(LogCount("Restart level"), 1);
    rt->RunFrame(); // the load asked for takes place
    EXPECT_EQ(rt->ActiveSceneName(), "Tutorial1");
    EXPECT_EQ(LogCount("Level start 1"), 2);
    // A fresh interface: the panel is closed and the gate is waiting again.
    EXPECT_NE(&Find("Interface"), before);
    EXPECT_FALSE(Find("Interface/FailPanel/RestartButton").ActiveSelf());
    EXPECT_TRUE(Find("Interface/StartGate/Hint").ActiveSelf());
}

TEST_F(BundledInterfaceTest, NextButtonAppearsAfterItsDelayAndLoadsTheNextLevel) {
    LevelInfo::FinishReached();
    EXPECT_TRUE(rt.log->Contains("Finish level complete"));
    rt->RunFrame();
    const glm::vec2 next = Middle("Interface/FinishPanel/NextButton");
    // Hidden for a second: a press there meets the panel's shade and does nothing.
    ASSERT_FALSE(Find("Interface/FinishPanel/NextButton").ActiveSelf());
    Tap(next);
    EXPECT_FALSE(rt.log->Contains("Next level 2"));
    rt->RunFrames(60);
    ASSERT_TRUE(Find("Interface/FinishPanel/NextButton").ActiveSelf());
    Tap(next);
    EXPECT_EQ(LogCount("Next level 2"), 1);
    EXPECT_EQ(rt->Store().GetInt("LevelId"), 2);
    rt->RunFrames(2);
    EXPECT_EQ(rt->ActiveSceneName(), "Tutorial2");
    EXPECT_TRUE(rt.log->Contains("Level start 2"));
    EXPECT_EQ(TestSupport::ComponentOf<Engine::Label>(Find("Interface/Title")).Text(),
              "Level 2: Learn to shift");
    // No press started the level: the gate is not fooled by the finger that pressed Next.
    EXPECT_EQ(LogCount("Level start"), 0);
}

// Reaches the finish from a physics step, as the finish trigger does.
struct FinishInAStep : Engine::Component {
    bool armed = false;
    bool fired = false;
    void OnPhysicsStep() override {
        if (armed && !fired) {
            fired = true;
            LevelInfo::FinishReached();
        }
    }
};

// Whether an element is there to see in each frame's drawing step.
struct DrawnWatch : Engine::System {
    Engine::Ref<Engine::SceneObject> element;
    std::vector<bool> drawn;
    void Draw() override { drawn.push_back(element && element->ActiveInHierarchy()); }
};

TEST_F(BundledInterfaceTest, TheNextButtonIsNeverThereInTheFrameTheFinishIsReached) {
    auto* finish = rt->CreateObject("FinishProbe").AddComponent<FinishInAStep>();
    auto& watch = static_cast<DrawnWatch&>(rt->AddSystem(std::make_unique<DrawnWatch>()));
    watch.element = &Find("Interface/FinishPanel/NextButton");
    const glm::vec2 next = Middle("Interface/FinishPanel/NextButton");
    // A tap on the button's place in the very frame the finish comes.
    finish->armed = true;
    finger->Press(next);
    finger->Release();
    rt->RunFrame();
    ASSERT_TRUE(finish->fired) << "the fourth frame of 1/60 s has a 0.02 s step";
    EXPECT_FALSE(rt.log->Contains("Next level 2"));
    rt->RunFrames(71);
    // A second of 60 frames: hidden in the finish frame and the 59 after it.
    ASSERT_EQ(watch.drawn.size(), 72u);
    const auto firstShown = std::find(watch.drawn.begin(), watch.drawn.end(), true);
    EXPECT_EQ(firstShown - watch.drawn.begin(), 60);
    EXPECT_TRUE(std::all_of(firstShown, watch.drawn.end(), [](bool b) { return b; }));
}

TEST(ScriptedPlay, TheProgressBarIsFullAtTheFinish) {
    // The bundled run to the finish (it steers round level 1's block).
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
    Engine::InputSystem::Current()->SetDevice(
        std::make_unique<Engine::ScriptedInput>(Engine::InputScript::Load(
            TestSupport::BundledContent() / "input" / "finish-and-next.json")));
    ASSERT_TRUE(rt->LoadSceneNow(0));
    while (!rt.log->Contains("Finish reached") && !rt->QuitRequested()) {
        rt->RunFrame();
    }
    ASSERT_TRUE(rt.log->Contains("Finish reached"));
    rt->RunFrames(60); // the bar eases towards the progress
    ASSERT_EQ(rt->ActiveSceneName(), "Level1");
    Engine::SceneObject& bar = TestSupport::FindObject(*rt, "Interface/Progress");
    EXPECT_EQ(bar.GetComponent<Game::UI::ProgressSlider>()->Progress(), 1.0f);
    EXPECT_GT(bar.GetComponent<Engine::Slider>()->Value(), 0.9999f);
}

TEST(ScriptedPlay, TheStartScriptStartsTheFirstTutorialFromAFreshInstall) {
    TestSupport::TempDir dir;
    const auto data = dir.Path() / "data";
    const auto log = dir.Path() / "log.txt";
    const auto saved = dir.Path() / "scene.json";
    const TestSupport::ProgramResult run = TestSupport::RunRunner(
        {"play", "--headless", "--frames", "90", "--input",
         (TestSupport::BundledContent() / "input" / "start-level.json").string(), "--data-dir",
         data.string(), "--log-file", log.string(), "--save-scene", saved.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string text = TestSupport::ReadFile(log);
    const size_t levelOne = text.find("info\tLevel start 1\n");
    const size_t started = text.find("info\tLevel start\n");
    ASSERT_NE(levelOne, std::string::npos) << text;
    ASSERT_NE(started, std::string::npos) << text;
    EXPECT_LT(levelOne, started);

    const auto scene = nlohmann::json::parse(TestSupport::ReadFile(saved));
    const nlohmann::json* interface = nullptr;
    for (const auto& o : scene["objects"]) {
        if (o["name"] == "Interface") {
            interface = &o;
        }
    }
    ASSERT_NE(interface, nullptr);
    for (const auto& child : (*interface)["children"]) {
        if (child["name"] == "StartGate") {
            ASSERT_FALSE(child["children"].empty());
            for (const auto& hint : child["children"]) {
                EXPECT_FALSE(hint["active"].get<bool>()) << hint["name"];
            }
        }
        if (child["name"] == "Title") {
            for (const auto& c : child["components"]) {
                if (c["type"] == "UI.Label") {
                    EXPECT_EQ(c["_text"], "Level 1: Learn to reshape");
                }
            }
        }
    }
}

// The gate of "Wide View" shows "+7" over the character: when its combo has closed, the
// text flies up fading out, and is then gone, so it is not drawn over the level's end.
TEST(BundledComboText, TheGatesTextFadesAndGoes) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    Engine::SimulatedInput& finger = TestSupport::StartAtBundledLevel(*rt, "Level8");
    ASSERT_EQ(rt->ActiveSceneName(), "Level8");
    finger.Press({540, 960}); // starts the level, running straight down the middle
    rt->RunFrame();
    finger.Release();
    const Engine::Transform& combo =
        TestSupport::FindObject(*rt, "Interface/ComboText").GetTransform();
    auto shown = [&]() -> Engine::SceneObject* {
        for (Engine::Transform* t : combo.Children()) {
            if (t->GetSceneObject().ActiveSelf()) {
                return &t->GetSceneObject();
            }
        }
        return nullptr;
    };
    int frame = 0;
    for (; frame < 300 && shown() == nullptr; ++frame) {
        rt->RunFrame();
    }
    ASSERT_NE(shown(), nullptr) << "the gate showed no text";
    const Engine::Ref<Engine::SceneObject> text = shown();
    const Engine::Label* label = text->GetComponentInChildren<Engine::Label>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), "+7");
    float faintest = label->GetColor().a;
    EXPECT_EQ(faintest, 1.0f);
    for (int i = 0; i < 300 && text.Get() != nullptr; ++i) {
        faintest = std::min(faintest, label->GetColor().a);
        rt->RunFrame();
    }
    EXPECT_EQ(text.Get(), nullptr) << "still there after its flight";
    EXPECT_LT(faintest, 0.1f);
    EXPECT_EQ(shown(), nullptr);
}

} // namespace
