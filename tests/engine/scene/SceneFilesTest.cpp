/*
 * Checks the way from scene text to live objects and back: loading with SceneFiles::LoadText,
 * saving with Save and SaveFile, and copying a live object with Instantiate. The test component
 * Sample offers the kinds of field the tests need, and its Reflect function ties JSON keys to
 * members. The fixture loads a small project first, because tags, layers and prefab files are
 * looked up through it. A test then finds objects by path and compares their members, or catches a
 * ContentException and compares where it points and what it says.
 */
#include "engine/scene/SceneFiles.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/store/WholeFile.h"
#include "tests/support/TestRuntime.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A record inside a component, so that values and error paths go one level deeper, as in
// /components/0/conf/Delta.
struct Conf {
    glm::vec2 Delta{0, 0};
    bool IsRelative = false;
    static void Reflect(Engine::Fields<Conf>& f) {
        f.Field("Delta", &Conf::Delta).Field("IsRelative", &Conf::IsRelative);
    }
};

// The component the scene texts fill in. Its starting values such as 3 and 1.5 are not zero, so a
// field left alone by a file can be told from one that was cleared.
struct Sample : Engine::Component {
    int count = 3;
    float speed = 1.5f;
    std::string label = "x";
    glm::vec3 offset{0, 1, 0};
    Conf conf;
    std::vector<int> list;
    // A file gives each reference as an object's path. The type of the field decides what is taken
    // from that object: the object itself, its transform, or its Sample component.
    Engine::Ref<Engine::SceneObject> target;
    Engine::Ref<Engine::Transform> where;
    Engine::Ref<Sample> peer;
    std::vector<Engine::Ref<Engine::SceneObject>> targets;
    int ranged = 5;
    glm::vec3 extent{1, 1, 1};
    std::vector<float> few;
    // The names given here are the keys in the file. Range and Items apply to the field added just
    // before them, so a field inserted in between would take over the limit: ranged accepts 1 to
    // 10, and few holds up to 3 items, each from 0 to 1.
    static void Reflect(Engine::Fields<Sample>& f) {
        f.Field("count", &Sample::count)
            .Field("speed", &Sample::speed)
            .Field("label", &Sample::label)
            .Field("offset", &Sample::offset)
            .Field("conf", &Sample::conf)
            .Field("list", &Sample::list)
            .Field("target", &Sample::target)
            .Field("where", &Sample::where)
            .Field("peer", &Sample::peer)
            .Field("targets", &Sample::targets)
            .Field("ranged", &Sample::ranged)
            .Range(1, 10)
            .Field("extent", &Sample::extent)
            .Range(0, 100)
            .Field("few", &Sample::few)
            .Items(0, 3)
            .Range(0, 1);
    }
};
// The registered name is what "type" must say in a file. Registration is also what lets
// Instantiate copy the component.
ENGINE_REGISTER_COMPONENT(Sample, "Tests.Sample")

const char* kProject = R"({"scenes": ["scenes/Main.json"], "tags": ["Player"],
                           "layers": {"8": "Ground"}})";

// Gives each test a loaded project and two ways to load a scene text: one for texts that should
// work and one for texts that should fail.
class SceneFilesTest : public ::testing::Test {
protected:
    // The file has to be written before Load can read it, so the project is assigned in the body.
    // The folder member already exists by then.
    SceneFilesTest() {
        dir.Write("project.json", kProject);
        dir.Write("scenes/Main.json", R"({"objects": []})");
        project = Engine::Project::Load(dir.Path());
    }
    // The text is not on disk. The file name passed here is only what errors report as their file.
    std::unique_ptr<Engine::Scene> Load(const std::string& text) {
        return Engine::SceneFiles::LoadText(project, text, "scenes/Test.json", "Test", 0);
    }
    // For texts that must be refused. If the text loads, the test is marked as failed and a
    // default error returned, so the caller's comparisons still run.
    Engine::ContentError LoadError(const std::string& text) {
        try {
            Load(text);
        } catch (const Engine::ContentException& e) {
            return e.Error();
        }
        ADD_FAILURE() << "no error for: " << text;
        return {};
    }
    TestSupport::TempDir dir;
    Engine::Project project;
};

TEST_F(SceneFilesTest, FieldsDefaultsReferencesAndHierarchy) {
    // A refers to B and to B/C, which come later in the text, so references can be settled only
    // once all the objects exist.
    auto scene = Load(R"({"objects": [
      {"name": "A", "tag": "Player", "layer": "Ground",
       "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
       "components": [{"type": "Tests.Sample", "count": 7, "conf": {"Delta": [0, 0.1]},
                       "target": "B/C", "where": "B", "peer": "B/C", "list": [1, 2]}],
       "children": [{"name": "Child", "active": false,
                     "children": [{"name": "Grandchild"}]}]},
      {"name": "B", "children": [{"name": "C", "components": [{"type": "Tests.Sample"}]}]}
    ]})");
    Engine::SceneObject* a = scene->Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Tag(), "Player");
    // The file gives the layer by name; the project's table maps "Ground" to 8.
    EXPECT_EQ(a->Layer(), 8);
    EXPECT_NEAR(a->GetTransform().Forward().x, 1.0f, 1e-5f); // yaw 90: forward is +x
    auto* s = a->GetComponent<Sample>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 7);
    EXPECT_FLOAT_EQ(s->speed, 1.5f); // untouched: the C++ default
    EXPECT_EQ(s->label, "x");
    EXPECT_FLOAT_EQ(s->conf.Delta.y, 0.1f);
    EXPECT_EQ(s->list, (std::vector<int>{1, 2}));
    // The same path "B/C" gives the object for target and its Sample for peer, according to the
    // field's type.
    EXPECT_EQ(s->target.Get(), scene->Find("B/C"));
    EXPECT_EQ(s->where.Get(), &scene->Find("B")->GetTransform());
    EXPECT_EQ(s->peer.Get(), scene->Find("B/C")->GetComponent<Sample>());
    Engine::SceneObject* child = scene->Find("A/Child");
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->ActiveSelf());
    // Active itself, but under an inactive parent.
    EXPECT_TRUE(scene->Find("A/Child/Grandchild")->ActiveSelf());
    EXPECT_FALSE(scene->Find("A/Child/Grandchild")->ActiveInHierarchy());
    // PathOf is the reverse of Find: it gives back the path that found the child.
    EXPECT_EQ(Engine::Scene::PathOf(*child), "A/Child");
}

// One broken scene. Line and field must match exactly, and the field is empty when the fault lies
// in the text as a whole. The text is a bare pointer, so whatever it points to has to outlive the
// table.
struct BadCase {
    const char* name;
    const char* text;
    int line;
    const char* field;
    const char* reason;
};

TEST_F(SceneFilesTest, BadContentGivesOneClearError) {
    // 300 arrays in one another pass the limit of 256. The string is a named variable because its
    // row keeps only a pointer into it.
    const std::string deep = "{\"objects\": " + std::string(300, '[') + std::string(300, ']') + "}";
    const BadCase cases[] = {
        {"bad json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", 2, "", "not valid JSON"},
        {"unknown type",
         "{\"objects\": [{\"name\": \"A\",\n \"components\": [{\"type\": \"Nope\"}]}]}", 2,
         "/objects/0/components/0/type", "unknown component type 'Nope'"},
        {"unknown field",
         "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"Tests.Sample\",\n "
         "\"cuont\": 1}]}]}",
         3, "/objects/0/components/0/cuont", "unknown field of Tests.Sample"},
        {"wrong value type",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"count\": \"three\"}]}]}",
         1, "/objects/0/components/0/count", "expected an integer, got a string"},
        {"wrong type inside a record",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"conf\": {\"Delta\": [1]}}]}]}",
         1, "/objects/0/components/0/conf/Delta", "expected an array of 2 numbers, got an array"},
        {"dangling reference",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\",\n"
         "\"target\": \"Missing/Thing\"}]}]}",
         2, "/objects/0/components/0/target", "no object at path 'Missing/Thing'"},
        {"reference to the wrong kind",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"peer\": \"B\"}]}, {\"name\": \"B\"}]}",
         1, "/objects/0/components/0/peer", "object 'B' has nothing of the referenced type"},
        {"path outside the content folder", "{\"objects\": [{\"prefab\": \"../../secret.json\"}]}",
         1, "/objects/0/prefab", "'../../secret.json' leads outside the content folder"},
        {"absolute path", "{\"objects\": [{\"prefab\": \"/tmp/x.json\"}]}", 1, "/objects/0/prefab",
         "is an absolute path"},
        {"unknown tag", "{\"objects\": [{\"name\": \"A\", \"tag\": \"Nobody\"}]}", 1,
         "/objects/0/tag", "unknown tag 'Nobody'"},
        {"unknown layer", "{\"objects\": [{\"name\": \"A\", \"layer\": \"Lava\"}]}", 1,
         "/objects/0/layer", "unknown layer"},
        {"layer number that would wrap",
         "{\"objects\": [{\"name\": \"A\", \"layer\": 4294967304}]}", 1, "/objects/0/layer",
         "unknown layer"},
        {"integer that does not fit the field",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"count\": 4294967297}]}]}",
         1, "/objects/0/components/0/count",
         "expected an integer from -2147483648 to 2147483647, got 4294967297"},
        {"whole number that does not fit the field",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"count\": -1e20}]}]}",
         1, "/objects/0/components/0/count", "expected an integer from -2147483648"},
        {"number too large for the field",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"speed\": 1e39}]}]}",
         1, "/objects/0/components/0/speed", "too large"},
        {"values nested too deep", deep.c_str(), 1, "", "nested more than 256 deep"},
        {"vector item too large for a float",
         "{\"objects\": [{\"name\": \"A\",\n\"transform\": {\"position\": [0, 1e39, 0]}}]}", 2,
         "/objects/0/transform/position", "item 1: 1e+39 is too large"},
        {"vector item that is not a number",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"offset\": [0, null, 0]}]}]}",
         1, "/objects/0/components/0/offset", "item 1 is null, expected a number"},
        {"number below the field's range",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"ranged\": 0}]}]}",
         1, "/objects/0/components/0/ranged", "0 is outside the field's range, 1 to 10"},
        {"vector item outside the field's range",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"extent\": [1, -0.5, 1]}]}]}",
         1, "/objects/0/components/0/extent", "-0.5 is outside the field's range, 0 to 100"},
        {"list item outside the field's range",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"few\": [0.5, 2]}]}]}",
         1, "/objects/0/components/0/few", "2 is outside the field's range, 0 to 1"},
        {"list longer than the field holds",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Tests.Sample\", "
         "\"few\": [0, 0, 0, 0]}]}]}",
         1, "/objects/0/components/0/few", "4 items; the list holds at most 3"},
        {"rope count that would exhaust memory when the rope falls",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"PhysicsRope\", "
         "\"_segmentCount\": 2147483647}]}]}",
         1, "/objects/0/components/0/_segmentCount",
         "2147483647 is outside the field's range, 1 to 1000"},
        {"object without a name", "{\"objects\": [{\"components\": []}]}", 1, "/objects/0",
         "needs a \"name\""},
        {"not a scene", "[1, 2]", 1, "", "a scene file is an object"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A text that loads by mistake gives the default error, and the file name check right
        // below already fails for it.
        const Engine::ContentError e = LoadError(c.text);
        EXPECT_EQ(e.file, "scenes/Test.json");
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.field, c.field);
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
        // Describe has to join file and line with a colon, as in scenes/Test.json:2.
        EXPECT_NE(e.Describe().find("scenes/Test.json:" + std::to_string(c.line)),
                  std::string::npos)
            << e.Describe();
    }
}

TEST_F(SceneFilesTest, PrefabsWithOverridesAndInnerReferences) {
    // Paths in a prefab count from the instance's own root, and a leading slash starts at the
    // scene's root instead. So "Part" means First/Part in the first instance, while "/Outside" is
    // the same object for both.
    dir.Write("prefabs/Thing.json", R"({"name": "Thing", "components": [
        {"type": "Tests.Sample", "count": 1, "target": "Part", "peer": "/Outside",
         "targets": ["Part"]}],
      "children": [{"name": "Part", "components": [{"type": "Tests.Sample", "count": 2}]}]})");
    // An override's path also counts from the instance, with "" for the instance itself, but the
    // references it sets are in the scene's terms, hence "Second/Part". Its five targets are to
    // replace the prefab's single one, not to be added to it.
    auto scene = Load(R"({"objects": [
      {"name": "Outside", "components": [{"type": "Tests.Sample"}]},
      {"prefab": "prefabs/Thing.json", "name": "First"},
      {"prefab": "prefabs/Thing.json", "name": "Second", "transform": {"position": [0, 0, 5]},
       "children": [{"name": "Extra", "components": [{"type": "Tests.Sample", "target": "Second/Part"}]}],
       "overrides": [{"path": "Part", "type": "Tests.Sample", "fields": {"count": 9}},
                     {"path": "", "active": false},
                     {"path": "", "type": "Tests.Sample", "fields": {"target": null,
                      "targets": ["Outside", "Second/Part", "Outside", "Second/Part", "Outside"]}}]}
    ]})");
    auto* first = scene->Find("First")->GetComponent<Sample>();
    auto* second = scene->Find("Second")->GetComponent<Sample>();
    EXPECT_EQ(first->target.Get(), scene->Find("First/Part"));
    // What an override sets replaces what the prefab set, references included.
    EXPECT_FALSE(second->target);
    EXPECT_EQ(first->targets,
              (std::vector<Engine::Ref<Engine::SceneObject>>{scene->Find("First/Part")}));
    // Asserted, because the lines below index into the list. Outside stands at the even places and
    // Second/Part at the odd ones.
    ASSERT_EQ(second->targets.size(), 5u);
    EXPECT_EQ(second->targets[0].Get(), scene->Find("Outside"));
    EXPECT_EQ(second->targets[3].Get(), scene->Find("Second/Part"));
    EXPECT_EQ(first->peer.Get(), scene->Find("Outside")->GetComponent<Sample>());
    // The first instance keeps the prefab's 2, so an override changes its own instance and not
    // what the instances share.
    EXPECT_EQ(scene->Find("First/Part")->GetComponent<Sample>()->count, 2);
    EXPECT_EQ(scene->Find("Second/Part")->GetComponent<Sample>()->count, 9);
    EXPECT_FALSE(scene->Find("Second")->ActiveSelf());
    // A child the scene adds below an instance, with a reference in the scene's terms.
    EXPECT_EQ(scene->Find("Second/Extra")->GetComponent<Sample>()->target.Get(),
              scene->Find("Second/Part"));
    EXPECT_FLOAT_EQ(scene->Find("Second")->GetTransform().Position().z, 5.0f);

    // The path is a number where text is needed, and the error has to point at that path in the
    // scene, not into the prefab.
    const Engine::ContentError badPath =
        LoadError(R"({"objects": [{"prefab": "prefabs/Thing.json", "overrides": [{"path": 3}]}]})");
    EXPECT_EQ(badPath.field, "/objects/0/overrides/0/path");

    // A prefab that contains itself would be expanded without end; the loader has to stop with an
    // error about the nesting.
    dir.Write("prefabs/Loop.json",
              R"({"name": "L", "children": [{"prefab": "prefabs/Loop.json"}]})");
    EXPECT_NE(LoadError(R"({"objects": [{"prefab": "prefabs/Loop.json"}]})").reason.find("nest"),
              std::string::npos);
}

TEST_F(SceneFilesTest, SavedSceneLoadsBackTheSame) {
    auto scene = Load(R"({"objects": [
      {"name": "A", "transform": {"position": [1, 2, 3], "rotation": [10, 20, 0]},
       "components": [{"type": "Tests.Sample", "count": 4, "label": "hé \"q\"", "peer": "B",
                       "where": "B"}]},
      {"name": "B", "layer": 8, "components": [{"type": "Tests.Sample", "enabled": false}]}
    ]})");
    // The scene is taken through text and back, then saved again. Comparing the two saves covers
    // whatever Save writes without listing it here.
    const Engine::Json saved = Engine::SceneFiles::Save(*scene, project);
    auto again = Load(saved.dump());
    const Engine::Json savedAgain = Engine::SceneFiles::Save(*again, project);
    EXPECT_EQ(saved, savedAgain);
    // The loaded objects are checked as well, since a value that Save left out both times would
    // still give two equal saves.
    auto* s = again->Find("A")->GetComponent<Sample>();
    EXPECT_EQ(s->count, 4);
    EXPECT_EQ(s->label, "hé \"q\"");
    EXPECT_EQ(s->peer.Get(), again->Find("B")->GetComponent<Sample>());
    EXPECT_FALSE(again->Find("B")->GetComponent<Sample>()->Enabled());
    EXPECT_NEAR(again->Find("A")->GetTransform().Position().z, 3.0f, 1e-6f);
}

// A value that overflowed while the game ran cannot be written as a number; the writer
// would put null there, which reads back as a misleading error. The save says where it is.
TEST_F(SceneFilesTest, ANumberThatOverflowedIsNotSavedAsNull) {
    // The component sits on a child, so that the error has to give a path with more than one name.
    auto scene = Load(R"({"objects": [{"name": "A", "children": [{"name": "B",
        "components": [{"type": "Tests.Sample"}]}]}]})");
    Engine::SceneObject* b = scene->Find("A/B");
    // Set from code, because a file could not bring it in: the loader refuses numbers beyond the
    // float range.
    b->GetComponent<Sample>()->speed = std::numeric_limits<float>::infinity();
    try {
        Engine::SceneFiles::Save(*scene, project);
        ADD_FAILURE() << "saved";
    } catch (const Engine::ContentException& e) {
        // There is no file text to point into when saving, so the field is the object's path, then
        // the component's type and the field's name.
        EXPECT_EQ(e.Error().field, "A/B/Tests.Sample/speed");
        EXPECT_NE(e.Error().reason.find("a scene file holds only finite numbers"),
                  std::string::npos);
    }
    // Made finite again, so that only the position below can be at fault.
    b->GetComponent<Sample>()->speed = 1;
    // Twice the largest float is infinity.
    b->GetTransform().SetLocalPosition({0, std::numeric_limits<float>::max() * 2, 0});
    try {
        Engine::SceneFiles::Save(*scene, project);
        ADD_FAILURE() << "saved";
    } catch (const Engine::ContentException& e) {
        EXPECT_EQ(e.Error().field, "A/B/transform");
    }
    const TestSupport::TempDir out;
    // The position is still infinite. SaveFile returns the problem as text where Save throws.
    const auto problem = Engine::SceneFiles::SaveFile(*scene, project, out.Path() / "s.json",
                                                      Engine::WriteWholeFile);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("cannot save the scene"), std::string::npos);
    // A full disk, as the full device is: the reason is given.
    b->GetTransform().SetLocalPosition({0, 0, 0});
    // The position is finite by now, so the failure can only come from the writing. Each write to
    // this Linux device fails with ENOSPC.
    const auto full =
        Engine::SceneFiles::SaveFile(*scene, project, "/dev/full", Engine::WriteWholeFile);
    ASSERT_TRUE(full);
    EXPECT_NE(full->find("Cannot write the scene to /dev/full: cannot write into it (" +
                         std::string(std::strerror(ENOSPC)) + ")"),
              std::string::npos)
        << *full;
}

// Not registered, so not copied: the copy has fewer components than the original.
struct Unregistered : Engine::Component {};

// Copies a live object with a child and checks where the copy's references lead: those into the
// copied tree must move to the copy's own objects, and those out of it must stay.
TEST(SceneCopyTest, CopiesFieldsAndMapsInnerReferences) {
    TestSupport::TestRuntime rt;
    auto& outside = rt->CreateObject("Outside");
    auto& original = rt->CreateObject("Template");
    auto& part = rt->CreateObject("Part", &original.GetTransform());
    // Added ahead of Sample on both objects, so Sample's place among the components differs
    // between original and copy. Matching components by position would pick the wrong one.
    part.AddComponent<Unregistered>();
    auto* partSample = part.AddComponent<Sample>();
    original.AddComponent<Unregistered>();
    auto* s = original.AddComponent<Sample>();
    s->count = 11;
    s->target = &part;
    // The one reference that leaves the copied tree.
    s->where = &outside.GetTransform();
    s->peer = partSample;
    auto& copy = rt->Instantiate(original);
    auto* c = copy.GetComponent<Sample>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count, 11);
    // Asserted first, as the checks below ask for child 0.
    ASSERT_EQ(copy.GetTransform().ChildCount(), 1);
    EXPECT_EQ(c->target.Get(), &copy.GetTransform().GetChild(0).GetSceneObject());
    EXPECT_EQ(c->where.Get(), &outside.GetTransform());
    // Both the object and the component on it have to be the copy's. Pointing at partSample would
    // tie the copy to the original.
    EXPECT_EQ(c->peer.Get(),
              copy.GetTransform().GetChild(0).GetSceneObject().GetComponent<Sample>());
}

} // namespace
