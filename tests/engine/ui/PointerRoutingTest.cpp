/*
 * Loads one scene with two overlapping canvases and checks which element a point hits, which
 * component hears the press, and when a button clicks. Tap drives the simulated pointer through
 * frames of the runtime; the recorders in the scene append what they hear to a list at file scope,
 * and a counter component adds up the operations that the button's bindings call. The fixture
 * clears that list before each of its tests. The last test loads small scenes of its own to check
 * how a bad binding is reported.
 */
#include "engine/scene/SceneFiles.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/engine/ui/SceneText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// At file scope because the scene loader makes the recorders from the JSON, so a test has no
// chance to hand them a list of its own.
std::vector<std::string> heard;

// Hears presses on its element and says which element was hit.
struct PressRecorder : Engine::Component, Engine::PointerDownHandler, Engine::PointerUpHandler {
    // Writes both the element that hears the press and the element that was hit, since they differ
    // when a parent hears it for its child: "down Panel hit Icon".
    void OnPointerDown(const Engine::PointerEventData& e) override {
        heard.push_back("down " + GetSceneObject().Name() + " hit " +
                        (e.hit ? e.hit->Name() : std::string("nothing")));
    }
    // Here the hit is what lies under the pointer as it comes up, which need not be where it went
    // down: "up Back hit Panel".
    void OnPointerUp(const Engine::PointerEventData& e) override {
        heard.push_back("up " + GetSceneObject().Name() + " hit " +
                        (e.hit ? e.hit->Name() : std::string("nothing")));
    }
};
// The scene text names the component by this string, so the two must change together.
ENGINE_REGISTER_COMPONENT(PressRecorder, "Tests.UI.PressRecorder")

struct Counter : Engine::Component {
    // One click moves the two counts by different steps, 1 and 2, so a test can tell which
    // operation ran.
    int added = 0;
    int doubled = 0;
    void Add() { ++added; }
    void Double() { doubled += 2; }
    // A binding finds its operation by the name given here, not by the C++ method's name. A name
    // that is not listed makes the scene fail to load, as "Subtract" does below.
    static void Reflect(Engine::Fields<Counter>& f) {
        f.Operation("Add", &Counter::Add).Operation("Double", &Counter::Double);
    }
};
ENGINE_REGISTER_COMPONENT(Counter, "Tests.UI.Counter")

// An overlay canvas made first but drawn on top; a main canvas with a full-screen
// background, a panel with an icon and a caption, and elements that take no presses.
const char* kScene = R"({"objects": [
    {"name": "Overlay", "components": [{"type": "UI.RectTransform"}, {"type": "UI.Canvas", "_sortOrder": 1}],
     "children": [
        {"name": "Corner", "components": [
            {"type": "UI.RectTransform", "_anchorMin": [0, 0], "_anchorMax": [0, 0], "_pivot": [0, 0], "_sizeDelta": [100, 100]},
            {"type": "UI.Image"}]}
     ]},
    {"name": "Main", "components": [{"type": "UI.RectTransform"}, {"type": "UI.Canvas"}],
     "children": [
        {"name": "Back", "components": [
            {"type": "UI.RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]},
            {"type": "UI.Image", "_color": [0, 0, 0, 0]},
            {"type": "Tests.UI.PressRecorder"}]},
        {"name": "Panel", "components": [
            {"type": "UI.RectTransform", "_sizeDelta": [400, 400]},
            {"type": "UI.Image"},
            {"type": "Tests.UI.PressRecorder"}],
         "children": [
            {"name": "Icon", "components": [{"type": "UI.RectTransform", "_sizeDelta": [100, 100]}, {"type": "UI.Image"}]},
            {"name": "Caption", "components": [
                {"type": "UI.RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]},
                {"type": "UI.Label", "_text": "Hello"}]}
         ]},
        {"name": "Hidden", "active": false, "components": [
            {"type": "UI.RectTransform", "_anchorMin": [0, 1], "_anchorMax": [0, 1], "_pivot": [0, 1], "_sizeDelta": [200, 200]},
            {"type": "UI.Image"}]},
        {"name": "Ghost", "components": [
            {"type": "UI.RectTransform", "_anchorMin": [1, 1], "_anchorMax": [1, 1], "_pivot": [1, 1], "_sizeDelta": [200, 200]},
            {"type": "UI.Image", "enabled": false}]},
        {"name": "Button", "components": [
            {"type": "UI.RectTransform", "_anchorMin": [0.5, 0], "_anchorMax": [0.5, 0], "_pivot": [0.5, 0], "_sizeDelta": [300, 100]},
            {"type": "UI.Image"},
            {"type": "UI.Button", "_onClick": [
                {"target": "Counters", "operation": "Add"},
                {"target": "Counters@Tests.UI.Counter", "operation": "Double"}]}]}
     ]},
    {"name": "Counters", "components": [{"type": "Tests.UI.Counter"}]}
]})";

// The scene is loaded anew for each test as the fixture is constructed, so the counters start at
// zero and no change to a button carries over.
class PointerRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        heard.clear();
        // Fatal, so that a test body does not run against a scene that failed to load. The log is
        // read only in that case.
        ASSERT_TRUE(scene.loaded) << scene.Log().Messages().back();
    }
    // The press has a frame to itself; the move and the release share the next one, so the up is
    // judged at the new place. Points are in screen pixels with y growing upwards.
    void Tap(glm::vec2 down, glm::vec2 up) {
        scene.input->Press(down);
        scene->RunFrame();
        scene.input->Move(up);
        scene.input->Release();
        scene->RunFrame();
    }
    TestSupport::SceneText scene{kScene};
};

TEST_F(PointerRoutingTest, RaycastFindsTheTopmostElementThatTakesPresses) {
    const Engine::UISystem& ui = *Engine::UISystem::Current();
    struct Case {
        glm::vec2 point;
        const char* hit;
    };
    // On the 1080 x 1920 screen the panel spans 340..740 by 760..1160 and its icon 490..590 by
    // 910..1010, so 700 across is in the panel but past the icon. The background's colour is fully
    // transparent and it is hit all the same.
    const Case cases[] = {
        {{540, 960}, "Icon"},   // a child is over its parent; the caption lets presses by
        {{700, 960}, "Panel"},  // the panel outside its icon
        {{50, 50}, "Corner"},   // the overlay canvas sorts above the main one
        {{150, 150}, "Back"},   // next to the overlay's corner
        {{100, 1850}, "Back"},  // an inactive element takes nothing
        {{1000, 1850}, "Back"}, // nor does a disabled image
        {{540, 50}, "Button"},  {{-1, 960}, nullptr}, // off the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        Engine::SceneObject* hit = ui.Raycast(c.point);
        // Names are compared instead of pointers so a failure can be read, and a null on either
        // side becomes "nothing" before a string is made of it.
        EXPECT_EQ(hit ? hit->Name() : std::string("nothing"),
                  c.hit ? std::string(c.hit) : std::string("nothing"));
    }
}

TEST_F(PointerRoutingTest, APressGoesToTheFirstHandlerAtOrAboveTheHit) {
    // The search for a handler climbs from the hit element through its parents.
    Tap({540, 960}, {540, 960});  // the icon has no handler: its panel hears it
    Tap({100, 1500}, {700, 960}); // the up goes to whoever heard the down
    Tap({50, 50}, {50, 50});      // the overlay's corner swallows it: nobody hears it
    const std::vector<std::string> expected = {"down Panel hit Icon", "up Panel hit Icon",
                                               "down Back hit Back", "up Back hit Panel"};
    // Three taps leave four lines. The corner lies over the background, which has a recorder, but
    // the search goes up the corner's own parents and not on to what is drawn beneath it.
    EXPECT_EQ(heard, expected);
}

TEST_F(PointerRoutingTest, AButtonClicksWhenThePointerComesUpOverIt) {
    auto& counter = scene.Get<Counter>("Counters");
    auto& button = scene.Get<Engine::Button>("Main/Button");
    // The button spans 390..690 by 0..100, so the pointer moves but is still over it when it comes
    // up.
    Tap({540, 50}, {600, 80});
    EXPECT_EQ(counter.added, 1);
    EXPECT_EQ(counter.doubled, 2);
    // Dragged off before coming up: no click, and the background beneath heard nothing.
    Tap({540, 50}, {540, 500});
    // At a height of 500 the pointer is well above the button's top edge at 100.
    EXPECT_EQ(counter.added, 1);
    EXPECT_TRUE(heard.empty());
    button.SetInteractable(false);
    Tap({540, 50}, {540, 50});
    EXPECT_EQ(counter.added, 1);
    // The button is still not interactable here: that setting stops presses, while a click made
    // from code runs the bindings.
    button.Click();
    EXPECT_EQ(counter.added, 2);
}

TEST_F(PointerRoutingTest, APressInTheFrameOfAResizeMeetsTheNewLayout) {
    // The button (300 wide, centred at the bottom) moves from 390..690 to 210..510 across.
    scene->SetScreenSize({720, 1280});
    // At 360 across, the point is left of the old button's edge at 390 and inside the new
    // 210..510. No frame runs between the resize and the press, so the frame that handles the
    // press must lay out first.
    Tap({360, 10}, {360, 10});
    EXPECT_EQ(scene.Get<Counter>("Counters").added, 1);
    EXPECT_TRUE(heard.empty()); // the background under the old place heard nothing
}

TEST_F(PointerRoutingTest, ButtonBindingsAreSavedAsTheyWereWritten) {
    const Engine::Json saved = Engine::SceneFiles::Save(scene->ActiveScene(), scene->GetProject());
    // Main is the second object and the button its fifth child, with the button component after
    // the rectangle and the image. Adding elements before it in the scene text shifts these
    // indexes; the type check below catches that.
    const Engine::Json& button = saved["objects"][1]["children"][4]["components"][2];
    ASSERT_EQ(button["type"], "UI.Button");
    // The file says just "Counters" for this binding; the saved target also names the component
    // that was found to have the operation.
    EXPECT_EQ(button["_onClick"][0],
              (Engine::Json{{"target", "Counters@Tests.UI.Counter"}, {"operation", "Add"}}));
}

TEST(ButtonBindings, BadBindingsAreRefusedWhenTheSceneLoads) {
    struct Case {
        const char* binding;
        const char* field;
        const char* reason;
    };
    // The field tells which part is at fault: the target when nothing there fits, the whole
    // binding when a member is lacking, and the extra member itself when one is unknown.
    const Case cases[] = {
        {R"({"target": "Counters", "operation": "Subtract"})", "/_onClick/0/target",
         "object 'Counters' has no component with an operation 'Subtract'"},
        {R"({"target": "Counters@UI.Image", "operation": "Add"})", "/_onClick/0/target",
         "has no UI.Image with an operation 'Add'"},
        {R"({"target": "Nowhere", "operation": "Add"})", "/_onClick/0/target", "no object at path"},
        {R"({"target": "Counters"})", "/_onClick/0", "needs an \"operation\""},
        {R"({"target": "Counters", "operation": "Add", "when": 1})", "/_onClick/0/when",
         "unknown member"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        TestSupport::SceneText scene(std::string(R"({"objects": [
            {"name": "B", "components": [{"type": "UI.Button", "_onClick": [)") +
                                     c.binding + R"(]}]},
            {"name": "Counters", "components": [{"type": "Tests.UI.Counter"}]}]})");
        // A refused scene does not throw out of the constructor; the load returns false and the
        // runtime keeps the error.
        ASSERT_FALSE(scene.loaded);
        const auto& error = scene->LastContentError();
        ASSERT_TRUE(error.has_value());
        // The button is the first component of the first object, hence the fixed start of the
        // path.
        EXPECT_EQ(error->field, std::string("/objects/0/components/0") + c.field);
        EXPECT_NE(error->reason.find(c.reason), std::string::npos) << error->reason;
    }
}

} // namespace
