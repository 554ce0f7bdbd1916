#include "engine/animation/Animation.h"
#include "engine/core/Time.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "game/Game.UI/AddedLogText.h"
#include "game/Game.UI/ProgressSlider.h"
#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"
#include "tests/engine/ui/SceneText.h"

#include <cmath>
#include <gtest/gtest.h>

// The game has no caller of the combo text yet; the tests stand in for one.
struct AddedLogTextTestAccess {
    static void Gain(AddedLogText& text, std::int32_t count) { text.OnLogAdded(count); }
    static void CloseComboNow(AddedLogText& text) { text._comboEnded = Engine::Time::GameTime(); }
    static void SetComboTime(AddedLogText& text, float t) { text._comboTime = t; }
};

namespace {

using Game::UI::ProgressSlider;
using Shared::LevelInfo;

const char* kHud = R"({"objects": [
    {"name": "LevelInfo", "components": [{"type": "Shared.LevelInfo"}]},
    {"name": "Character", "tag": "Player", "transform": {"position": [0, 0, 10]},
     "components": [{"type": "Shared.Player"}]},
    {"name": "Finish", "transform": {"position": [0, 0, 110]}},
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "_fieldOfView": 90}]},
    {"name": "Canvas", "components": [{"type": "UI.RectTransform"}, {"type": "UI.Canvas"}],
     "children": [
        {"name": "Surface", "components": [
            {"type": "UI.RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]},
            {"type": "UI.Image"},
            {"type": "Shared.GameInput", "_availableRect": "Canvas/Surface"}]},
        {"name": "Bar", "components": [
            {"type": "UI.RectTransform", "_sizeDelta": [400, 20]},
            {"type": "UI.Slider"},
            {"type": "Game.UI.ProgressSlider", "_slider": "Canvas/Bar"}]},
        {"name": "Cursor", "components": [
            {"type": "UI.RectTransform", "_sizeDelta": [0, 0]},
            {"type": "Cursor", "_viewObj": "Canvas/Cursor/View"}],
         "children": [{"name": "View", "components": [
            {"type": "UI.RectTransform", "_sizeDelta": [50, 50]},
            {"type": "UI.Image", "_raycastTarget": false}]}]},
        {"name": "Combo", "components": [
            {"type": "UI.RectTransform", "_anchorMin": [0, 0], "_anchorMax": [0, 0]},
            {"type": "AddedLogText", "_animatedTextEtalon": "Canvas/Combo/Template",
             "_screenShift": [0, 100, 0], "_comboTime": 3}],
         "children": [{"name": "Template", "active": false, "components": [
            {"type": "UI.RectTransform", "_sizeDelta": [200, 60]},
            {"type": "Animation", "_clips": [{"name": "Fly", "length": 0.5}]}],
            "children": [{"name": "Text", "components": [{"type": "UI.RectTransform"}, {"type": "UI.Label"}]}]}]}
     ]}
]})";

class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.loaded) << scene.Log().Messages().back();
        // Until the finish publishes itself, the test does it.
        LevelInfo::FinishTransform = &scene.Find("Finish").GetTransform();
        scene->RunFrame();
    }
    void MovePlayer(float z) {
        scene.Find("Character").GetTransform().SetPosition({0, 0, z});
        scene->RunFrame();
    }
    void RunUntil(float time) {
        while (Engine::Time::GameTime() < time - 1e-4f) {
            scene->RunFrame();
        }
    }
    std::vector<Engine::SceneObject*> Texts() {
        std::vector<Engine::SceneObject*> out;
        for (Engine::Transform* t : scene.Find("Canvas/Combo").GetTransform().Children()) {
            if (t->GetSceneObject().ActiveSelf()) {
                out.push_back(&t->GetSceneObject());
            }
        }
        return out;
    }
    static std::string TextOf(Engine::SceneObject* o) {
        return o->GetComponentInChildren<Engine::Label>()->Text();
    }

    TestSupport::SceneText scene{kHud};
};

TEST_F(HudTest, ProgressNeverGoesBackAndTheBarEasesTowardsIt) {
    auto& bar = scene.Get<ProgressSlider>("Canvas/Bar");
    auto& slider = scene.Get<Engine::Slider>("Canvas/Bar");
    EXPECT_EQ(bar.Distance(), -100);
    EXPECT_EQ(bar.Progress(), 0);
    MovePlayer(35);
    EXPECT_FLOAT_EQ(bar.Progress(), 0.25f);
    EXPECT_NEAR(slider.Value(), 0.25f / 6, 1e-5f); // a sixth of the way at 60 frames a second
    MovePlayer(30);
    EXPECT_FLOAT_EQ(bar.Progress(), 0.25f);
    EXPECT_FLOAT_EQ(bar.Distance(), -80);
    scene->RunFrames(120);
    EXPECT_NEAR(slider.Value(), 0.25f, 1e-4f);
    // Past the finish the progress goes on; the bar stops at its end.
    MovePlayer(140);
    EXPECT_FLOAT_EQ(bar.Progress(), 1.3f);
    scene->RunFrames(120);
    EXPECT_EQ(slider.Value(), 1);
    EXPECT_FALSE(scene.Log().Contains("player not found"));
}

TEST(HudMissing, ABarWithoutPlayerOrFinishSaysSoAndStaysEmpty) {
    TestSupport::SceneText scene(R"({"objects": [
        {"name": "Bar", "components": [{"type": "UI.Slider"}, {"type": "Game.UI.ProgressSlider", "_slider": "Bar"}]}]})");
    scene->RunFrames(3);
    EXPECT_TRUE(scene.Log().Contains("player not found"));
    EXPECT_TRUE(scene.Log().Contains("finish not found"));
    EXPECT_EQ(scene.Get<ProgressSlider>("Bar").Progress(), 0);
    EXPECT_EQ(scene.Get<Engine::Slider>("Bar").Value(), 0);
}

TEST(HudMissing, APlayerStartingAtTheFinishLeavesTheBarAlone) {
    TestSupport::SceneText scene(R"({"objects": [
        {"name": "Character", "components": [{"type": "Shared.Player"}]},
        {"name": "Finish"},
        {"name": "Bar", "components": [{"type": "UI.Slider"}, {"type": "Game.UI.ProgressSlider", "_slider": "Bar"}]}]})");
    LevelInfo::FinishTransform = &scene.Find("Finish").GetTransform();
    scene->RunFrame();
    scene.Find("Character").GetTransform().SetPosition({0, 0, 5});
    scene->RunFrames(3);
    const float shown = scene.Get<Engine::Slider>("Bar").Value();
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(std::isnan(scene.Get<ProgressSlider>("Bar").Progress()));
}

TEST_F(HudTest, CursorMarkerShowsTheCursorWhileAPressIsHeld) {
    Engine::SceneObject& view = scene.Find("Canvas/Cursor/View");
    Engine::Transform& marker = scene.Find("Canvas/Cursor").GetTransform();
    EXPECT_FALSE(view.ActiveSelf());
    scene->RunFrames(3);
    EXPECT_FALSE(view.ActiveSelf());
    scene.input->Press({300, 400});
    scene->RunFrame();
    EXPECT_TRUE(view.ActiveSelf());
    EXPECT_EQ(marker.Position(), glm::vec3(300, 400, 0));
    scene.input->Move({350, 450});
    scene->RunFrame(); // the update of this frame carries the cursor of the last one
    EXPECT_EQ(marker.Position(), glm::vec3(300, 400, 0));
    scene->RunFrame();
    EXPECT_EQ(marker.Position(), glm::vec3(350, 450, 0));
    scene.input->Release();
    scene->RunFrames(2);
    EXPECT_FALSE(view.ActiveSelf());
    EXPECT_EQ(Shared::GameInput::CursorUpdatedEvent.Count(), 0);
    // A press after idle frames shows it again, once subscribed.
    scene.input->Press({500, 600});
    scene->RunFrame();
    EXPECT_TRUE(view.ActiveSelf());
    EXPECT_EQ(Shared::GameInput::CursorUpdatedEvent.Count(), 1);
}

TEST_F(HudTest, ComboTextAddsUpGainsAndFliesOffAfterTheComboTime) {
    auto& combo = scene.Get<AddedLogText>("Canvas/Combo");
    // The player at depth 10 straight ahead is the middle of the screen.
    EXPECT_EQ(glm::vec2(scene.Find("Canvas/Combo").GetTransform().Position()), glm::vec2(540, 960));

    RunUntil(1);
    AddedLogTextTestAccess::Gain(combo, 1);
    RunUntil(2);
    AddedLogTextTestAccess::Gain(combo, 2);
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(TextOf(texts[0]), "+3");
    EXPECT_EQ(glm::vec2(texts[0]->GetTransform().Position()), glm::vec2(540, 1060));
    auto* flight = texts[0]->GetComponent<Engine::Animation>();
    // Three seconds after the last gain, not after the first.
    RunUntil(4.9f);
    EXPECT_FALSE(flight->IsPlaying());
    RunUntil(5.05f);
    EXPECT_TRUE(flight->IsPlaying());

    // Flown (its clip lasts 0.5 s), the text is gone.
    Engine::Ref<Engine::SceneObject> flown = texts[0];
    RunUntil(5.5f);
    EXPECT_NE(flown.Get(), nullptr);
    RunUntil(5.6f);
    EXPECT_EQ(flown.Get(), nullptr);
    EXPECT_TRUE(Texts().empty());

    RunUntil(6);
    AddedLogTextTestAccess::Gain(combo, 1);
    texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(TextOf(texts[0]), "+1");

    // Open only while its end is still ahead.
    AddedLogTextTestAccess::CloseComboNow(combo);
    AddedLogTextTestAccess::Gain(combo, 5);
    texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(TextOf(texts[1]), "+5");

    // The texts ride along with the player on the screen.
    scene.Find("Character").GetTransform().SetPosition({5, 0, 10});
    scene->RunFrame();
    // x = 5 at depth 10 is 5 / (10 × tan 45° × 1080/1920) of the half width right of the middle.
    EXPECT_NEAR(texts[1]->GetTransform().Position().x, 540 + 540 * 5 / (10 * 0.5625f), 1e-2f);
    EXPECT_NEAR(texts[1]->GetTransform().Position().y, 1060, 1e-2f);

    // Both go once flown, the second combo's text three seconds after its gain.
    RunUntil(9.7f);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(scene.Find("Canvas/Combo").GetTransform().ChildCount(), 1); // the template
}

TEST_F(HudTest, AGainJustAfterAComboClosedLeavesItsFlightToItsOwnText) {
    auto& combo = scene.Get<AddedLogText>("Canvas/Combo");
    // Off the frame grid, so the combo's end and its flight fall clearly inside one frame.
    AddedLogTextTestAccess::SetComboTime(combo, 3.005f);
    RunUntil(1);
    AddedLogTextTestAccess::Gain(combo, 1);
    // The first frame past the end: the combo is closed, its flight not yet played.
    RunUntil(4.01f);
    AddedLogTextTestAccess::Gain(combo, 2);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    auto* closed = texts[0]->GetComponent<Engine::Animation>();
    auto* fresh = texts[1]->GetComponent<Engine::Animation>();
    EXPECT_FALSE(closed->IsPlaying());
    scene->RunFrame();
    EXPECT_TRUE(closed->IsPlaying());
    EXPECT_FALSE(fresh->IsPlaying());
    RunUntil(7.05f);
    EXPECT_TRUE(fresh->IsPlaying());
}

} // namespace
