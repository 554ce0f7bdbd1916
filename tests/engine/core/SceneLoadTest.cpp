/*
 * Changes scenes in a test runtime and compares the exact sequence of component calls that
 * results. Tracer components append "object.call" strings to one shared list, and the tests clear
 * it after their setup so that only the change itself is compared. The fixture writes a small
 * project to a temporary directory for the file-based tests, while the last test builds its scenes
 * in code.
 */
#include "engine/runtime/Runtime.h"
#include "engine/scene/TypeRegistry.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> events;

struct Tracer : Engine::Component {
    bool survive = false;
    void Note(const char* what) { events.push_back(GetSceneObject().Name() + "." + what); }
    void OnCreate() override {
        Note("create");
        // Relies on the value from the scene file being set before OnCreate runs; otherwise keeper
        // would go with Boot.
        if (survive) {
            Engine::Runtime::Current().MarkSurvivesLoads(GetSceneObject());
        }
    }
    void OnEnable() override { Note("enable"); }
    void OnFirstFrame() override { Note("first"); }
    void OnFrame() override { Note("frame"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
    static void Reflect(Engine::Fields<Tracer>& f) { f.Field("survive", &Tracer::survive); }
};
ENGINE_REGISTER_COMPONENT(Tracer, "Tests.Tracer")

class SceneLoadTest : public ::testing::Test {
protected:
    SceneLoadTest() {
        // Position in this list is the scene index: Boot 0, One 1, Broken 2.
        content.Write(
            "project.json",
            R"({"scenes": ["scenes/Boot.json", "scenes/One.json", "scenes/Broken.json"]})");
        content.Write("scenes/Boot.json", R"({"objects": [
            {"name": "keeper", "components": [{"type": "Tests.Tracer", "survive": true}]},
            {"name": "old", "components": [{"type": "Tests.Tracer"}]}]})");
        // z is inactive, so the load test expects no call from it, not even create.
        content.Write("scenes/One.json", R"({"objects": [
            {"name": "x", "components": [{"type": "Tests.Tracer"}],
             "children": [{"name": "y", "components": [{"type": "Tests.Tracer"}]}]},
            {"name": "z", "active": false, "components": [{"type": "Tests.Tracer"}]}]})");
        // The first component is valid and only the second is wrong, so creating objects before
        // the whole file is checked would show up as "q.create".
        content.Write("scenes/Broken.json", R"({"objects": [{"name": "q", "components": [
            {"type": "Tests.Tracer"}, {"type": "Tests.Tracer", "survive": "yes"}]}]})");
        events.clear();
    }
    TestSupport::TempDir content;
};

TEST_F(SceneLoadTest, LoadReplacesTheSceneInOrder) {
    TestSupport::TestRuntime rt(content.Path());
    ASSERT_TRUE(rt->LoadSceneNow(0));
    // Uses up the first-frame calls of Boot's objects, so keeper adds only "frame" after the
    // clear.
    rt->RunFrame();
    events.clear();
    rt->LoadScene("One");
    EXPECT_EQ(rt->ActiveSceneName(), "Boot"); // at the start of the next frame
    rt->RunFrame();
    EXPECT_EQ(events, (std::vector<std::string>{
                          "old.disable", "old.destroy",                   // the old scene goes
                          "x.create", "x.enable", "y.create", "y.enable", // file order
                          "x.first", "y.first",                           // then the frame
                          "keeper.frame", "x.frame", "y.frame"}));        // creation order
    EXPECT_EQ(rt->ActiveSceneIndex(), 1);
    EXPECT_EQ(rt->ActiveSceneName(), "One");
}

TEST_F(SceneLoadTest, ABadSceneIsNotLoadedAndTheOldOneStays) {
    TestSupport::TestRuntime rt(content.Path());
    ASSERT_TRUE(rt->LoadSceneNow(1));
    rt->RunFrame();
    events.clear();
    // Only requests the load; the failure appears during the next RunFrame.
    rt->LoadScene(2);
    rt->RunFrame();
    EXPECT_EQ(rt->ActiveSceneName(), "One");
    ASSERT_TRUE(rt->LastContentError());
    EXPECT_EQ(rt->LastContentError()->field, "/objects/0/components/1/survive");
    // Nothing of the broken scene was created, and the old scene did not notice.
    EXPECT_EQ(events, (std::vector<std::string>{"x.frame", "y.frame"}));
    // 2:64 is where the "survive" key starts: 63 characters precede it on the second line of the
    // raw string, 12 of them indentation, so re-indenting that string changes this message.
    EXPECT_TRUE(rt.log->Contains(
        "Scene not loaded: scenes/Broken.json:2:64: field '/objects/0/components/1/survive': "
        "expected true or false, got a string"));
}

// Makes an object in the active scene as it is destroyed.
struct SpawnsOnDestroy : Engine::Component {
    void OnDestroy() override {
        Engine::Runtime::Current().CreateObject("late").AddComponent<Tracer>();
    }
};

TEST(SceneReplaceTest, ObjectsMadeOrMovedAsASceneGoesKeepTheirCalls) {
    // This test does not use the fixture, so it must empty the shared list itself.
    events.clear();
    TestSupport::TestRuntime rt;
    rt->CreateScene("One");
    auto& keeper = rt->CreateObject("keeper");
    rt->MarkSurvivesLoads(keeper);
    rt->CreateObject("spawner").AddComponent<SpawnsOnDestroy>();
    auto& moved = rt->CreateObject("moved");
    moved.AddComponent<Tracer>();
    // Under a survivor, the object belongs to the survivor's scene.
    moved.GetTransform().SetParent(&keeper.GetTransform());
    EXPECT_EQ(&moved.GetScene(), &rt->PersistentScene());
    rt->RunFrame();
    events.clear();
    rt->CreateScene("Two");
    rt->RunFrames(2);
    // late is made in the scene that is going, so it gets its full set of paired calls but no
    // frame. moved gets one frame call per RunFrames step and no disable or destroy.
    EXPECT_EQ(events, (std::vector<std::string>{"late.create", "late.enable", "late.disable",
                                                "late.destroy", "moved.frame", "moved.frame"}));
    EXPECT_TRUE(rt->ActiveScene().Objects().empty());
}

} // namespace
