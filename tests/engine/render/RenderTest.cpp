/*
 * These tests drive colours, gradients, materials and renderers from JSON text through to the
 * values a renderer would draw with. The first part calls the readers directly and compares
 * evaluated colours with hand-worked ones. The rest writes a small project to a temporary folder,
 * starts a runtime on it, loads scene 0 and checks which renderers hold the same Material object.
 * Loaded material assets are state shared by the renderers of a running runtime, so the tests
 * compare addresses as well as colours, and a change made through one renderer can show up in
 * another.
 */
#include "engine/render/Gradient.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/Project.h"
#include "engine/scene/SceneFiles.h"
#include "tests/support/TestRuntime.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Engine::Color;
using Engine::Gradient;
using Engine::Json;
using Engine::Material;
using Engine::Renderer;

// Channels are compared with a small tolerance because blends and fractions such as 128/255 are
// not exact in float. A mismatch is reported at these lines, so loops add a SCOPED_TRACE to tell
// which case failed.
void ExpectColor(const Color& got, const Color& want) {
    EXPECT_NEAR(got.r, want.r, 1e-5f);
    EXPECT_NEAR(got.g, want.g, 1e-5f);
    EXPECT_NEAR(got.b, want.b, 1e-5f);
    EXPECT_NEAR(got.a, want.a, 1e-5f);
}

TEST(Color, ReadsArraysAndHexAndRejectsTheRest) {
    ExpectColor(Engine::ReadColor(Json::parse("[1, 0.5, 0]")), {1, 0.5f, 0, 1});
    ExpectColor(Engine::ReadColor(Json::parse("[0, 0, 1, 0.25]")), {0, 0, 1, 0.25f});
    // Hex pairs are divided by 255: 80 is 128, giving about 0.502. Without a fourth pair alpha is
    // 1.
    ExpectColor(Engine::ReadColor(Json("#FF8000")), {1, 128.0f / 255.0f, 0, 1});
    ExpectColor(Engine::ReadColor(Json("#00ff0080")), {0, 1, 0, 128.0f / 255.0f});
    // Too few and too many channels, a channel that is no number, one above 1, five digits,
    // letters that are not hex, and a bare number. Each must be valid JSON, or the parser's own
    // exception would fail the check.
    for (const char* bad : {R"([1, 0])", R"([1, 0, 0, 1, 1])", R"([1, "x", 0])", R"([2, 0, 0])",
                            R"("#12345")", R"("#GG0000")", R"(7)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Engine::ReadColor(Json::parse(bad)), Engine::FieldError);
    }
}

TEST(Gradient, BlendsBetweenKeysAndClampsThePosition) {
    const Color green{0, 1, 0, 1};
    const Color yellow{1, 1, 0, 1};
    const Color red{1, 0, 0, 0.5f};
    // Given out of order: kept sorted by position.
    const Gradient g({{red, 1.0f}, {green, 0.0f}, {yellow, 0.5f}});
    struct Case {
        float position;
        Color want;
    };
    // At 0.25 the position is halfway from green at 0 to yellow at 0.5, so red is 0.5. At 0.75 it
    // is halfway from yellow to red, so green is 0.5 and alpha, blended like the other channels,
    // is 0.75. Infinity takes the last key and NaN the first.
    const Case cases[] = {
        {0.0f, green},
        {0.25f, {0.5f, 1, 0, 1}},
        {0.5f, yellow},
        {0.75f, {1, 0.5f, 0, 0.75f}},
        {1.0f, red},
        {7.0f, red},
        {std::numeric_limits<float>::infinity(), red},
        {-3.0f, green},
        {std::nanf(""), green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ExpectColor(g.Evaluate(c.position), c.want);
    }
}

TEST(Gradient, KeysInsideTheRangeHoldTheirColourToTheEnds) {
    const Gradient g({{{0, 0, 1, 1}, 0.2f}, {{1, 1, 1, 1}, 0.6f}});
    ExpectColor(g.Evaluate(0.0f), {0, 0, 1, 1});
    // (0.4 - 0.2) / (0.6 - 0.2) is 0.5, so the result is midway between blue and white.
    ExpectColor(g.Evaluate(0.4f), {0.5f, 0.5f, 1, 1});
    ExpectColor(g.Evaluate(0.9f), {1, 1, 1, 1});
    // A gradient made without keys is opaque white everywhere.
    ExpectColor(Gradient().Evaluate(0.3f), {1, 1, 1, 1});
    // Two keys at one position make a hard step.
    const Gradient step({{{0, 0, 0, 1}, 0.0f}, {{0, 0, 0, 1}, 0.5f}, {{1, 1, 1, 1}, 0.5f}});
    // Just below the step the blend runs between two black keys. At 0.5 itself the later of the
    // two keys wins, so sorting must keep the given order of equal positions.
    ExpectColor(step.Evaluate(0.49f), {0, 0, 0, 1});
    ExpectColor(step.Evaluate(0.5f), {1, 1, 1, 1});
}

TEST(Gradient, ReadsKeysFromFilesAndReportsBadOnes) {
    Engine::ReadContext ctx;
    Gradient g;
    Engine::FieldCodec<Gradient>::Read(g,
                                       Json::parse(R"({"keys": [{"position": 1, "color": "#FF0000"},
                                 {"position": 0, "color": [0, 1, 0]}]})"),
                                       ctx);
    ASSERT_EQ(g.Keys().size(), 2u);
    ExpectColor(g.Evaluate(0.5f), {0.5f, 0.5f, 0, 1});
    Engine::WriteContext wctx;
    Gradient back;
    // Writing and reading back must give the same keys in the same order; they are compared
    // exactly, without a tolerance.
    Engine::FieldCodec<Gradient>::Read(back, Engine::FieldCodec<Gradient>::Write(g, wctx), ctx);
    EXPECT_EQ(back.Keys(), g.Keys());

    // A list in place of the object, a position above 1, a key with an unknown member, keys that
    // are not a list, and an unknown member at the top.
    for (const char* bad : {R"([])", R"({"keys": [{"position": 1.5, "color": [0, 0, 0]}]})",
                            R"({"keys": [{"time": 0, "color": [0, 0, 0]}]})",
                            R"({"keys": {"position": 0}})", R"({"colors": []})"}) {
        SCOPED_TRACE(bad);
        Engine::ReadContext c;
        EXPECT_THROW(Engine::FieldCodec<Gradient>::Read(g, Json::parse(bad), c),
                     Engine::FieldError);
    }
}

// A project with two material assets and renderers that use them.
struct MaterialContent {
    // Guide and Marker name the same file while Lonely carries its material inline. Broken.json
    // has a misspelt member, but no object here names it, so the scene still loads. Tests on saved
    // scenes rely on the order of the objects.
    MaterialContent() {
        dir.Write("project.json", R"({"scenes": ["scenes/Main.json"]})");
        dir.Write("materials/Guide.json", R"({"color": [0, 1, 0, 0.5]})");
        dir.Write("materials/Broken.json", R"({"colour": [0, 1, 0]})");
        dir.Write("scenes/Main.json", R"({"objects": [
          {"name": "Guide", "components": [
            {"type": "Renderer", "_mesh": "sphere", "_material": "materials/Guide.json"}]},
          {"name": "Marker", "components": [
            {"type": "Renderer", "_mesh": "Cube", "_material": "materials/Guide.json"}]},
          {"name": "Lonely", "components": [
            {"type": "Renderer", "_mesh": "plane", "_material": {"color": "#0000FF"}}]}
        ]})");
    }
    TestSupport::TempDir dir;
};

// The content is a base class so that its files exist before the runtime member is built from the
// folder, and the folder outlives the runtime.
class MaterialFilesTest : public ::testing::Test, protected MaterialContent {
protected:
    Renderer& RendererOf(const char* path) {
        return TestSupport::FindComponent<Renderer>(*rt, path);
    }
    // The renderer of a copy; a test failure (and an exception) when it has none.
    static Renderer& RendererOn(const Engine::SceneObject& o) {
        Renderer* r = o.GetComponent<Renderer>();
        if (r == nullptr) {
            // ADD_FAILURE only records the failure; the throw is what ends the test, since there
            // is no renderer to return a reference to.
            ADD_FAILURE() << "no renderer on " << o.Name();
            throw std::runtime_error("no renderer");
        }
        return *r;
    }
    TestSupport::TestRuntime rt{dir.Path()};
};

TEST_F(MaterialFilesTest, RenderersNamingOneAssetShareOneMaterial) {
    ASSERT_TRUE(rt->LoadSceneNow(0));
    Renderer& guide = RendererOf("Guide");
    Renderer& marker = RendererOf("Marker");
    Renderer& lonely = RendererOf("Lonely");
    EXPECT_EQ(guide.Mesh(), Engine::MeshKind::Sphere);
    EXPECT_EQ(marker.Mesh(), Engine::MeshKind::Cube);
    EXPECT_EQ(lonely.Mesh(), Engine::MeshKind::Plane);
    ASSERT_NE(guide.SharedMaterial(), nullptr);
    EXPECT_EQ(guide.SharedMaterial(), marker.SharedMaterial());
    EXPECT_NE(lonely.SharedMaterial(), guide.SharedMaterial());
    ExpectColor(guide.SharedMaterial()->MainColor(), {0, 1, 0, 0.5f});
    ExpectColor(lonely.SharedMaterial()->MainColor(), {0, 0, 1, 1});

    // One object behind both renderers means a change through Guide is seen through Marker.
    guide.SharedMaterial()->SetMainColor({1, 0, 0, 1});
    ExpectColor(marker.SharedMaterial()->MainColor(), {1, 0, 0, 1});

    // A reload within the runtime keeps the one loaded asset (and its colour).
    ASSERT_TRUE(rt->LoadSceneNow(0));
    // The renderer is looked up again because the references above belong to the scene that was
    // replaced.
    Material* reloaded = RendererOf("Marker").SharedMaterial();
    ASSERT_NE(reloaded, nullptr);
    ExpectColor(reloaded->MainColor(), {1, 0, 0, 1});
    // Lonely's inline material is not counted, and Broken.json was never asked for.
    EXPECT_EQ(Engine::MaterialAssets::LoadedCount(), 1);
}

TEST_F(MaterialFilesTest, OwnMaterialIsACopyForOneRenderer) {
    ASSERT_TRUE(rt->LoadSceneNow(0));
    Renderer& guide = RendererOf("Guide");
    Renderer& marker = RendererOf("Marker");
    Material* shared = marker.SharedMaterial();
    ASSERT_NE(shared, nullptr);
    // The first call copies the shared material and puts the copy in the renderer; later calls
    // return that same copy. Marker stays on the asset, so its colour can show that the copy is
    // separate.
    Material& own = guide.OwnMaterial();
    EXPECT_NE(&own, shared);
    EXPECT_EQ(&guide.OwnMaterial(), &own);
    EXPECT_EQ(guide.SharedMaterial(), &own);
    ExpectColor(own.MainColor(), {0, 1, 0, 0.5f});
    own.SetMainColor({0, 0, 0, 1});
    ExpectColor(shared->MainColor(), {0, 1, 0, 0.5f});
    EXPECT_FALSE(own.IsAsset());
}

TEST_F(MaterialFilesTest, CopiesShareAssetsAndSavedScenesNameThem) {
    ASSERT_TRUE(rt->LoadSceneNow(0));
    Engine::SceneObject& copy = rt->Instantiate(*rt->ActiveScene().Find("Guide"));
    EXPECT_EQ(RendererOn(copy).SharedMaterial(), RendererOf("Guide").SharedMaterial());
    Engine::SceneObject& lonelyCopy = rt->Instantiate(*rt->ActiveScene().Find("Lonely"));
    // An inline material has no file to share, so the copied object gets its own with the same
    // colour.
    Material* copied = RendererOn(lonelyCopy).SharedMaterial();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, RendererOf("Lonely").SharedMaterial());
    ExpectColor(copied->MainColor(), {0, 0, 1, 1});

    const Json saved = Engine::SceneFiles::Save(rt->ActiveScene(), rt->GetProject());
    // Indices 0 and 2 count on saving in the order Guide, Marker, Lonely. An asset is written as
    // its path, an inline material as its colour, with the hex text turned into four numbers.
    const Json& guide = saved["objects"][0]["components"][0];
    EXPECT_EQ(guide["_material"], "materials/Guide.json");
    EXPECT_EQ(guide["_mesh"], "sphere");
    EXPECT_EQ(saved["objects"][2]["components"][0]["_material"]["color"],
              Json::parse("[0.0, 0.0, 1.0, 1.0]"));
}

TEST_F(MaterialFilesTest, BadMaterialsStopTheSceneWithTheReason) {
    struct Case {
        const char* material;
        const char* reason;
    };
    // Each material is raw JSON, quotes included, because it is spliced into the scene text below.
    const Case cases[] = {
        {R"("materials/Missing.json")", "cannot read the material 'materials/Missing.json'"},
        {R"("materials/Broken.json")", "unknown member 'colour'"},
        {R"("../outside.json")", "leads outside the content folder"},
        {R"({"color": [0, 0]})", "a colour"},
        {R"(12)", "a material"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        const std::string text = std::string(R"({"objects": [{"name": "A", "components": [
            {"type": "Renderer", "_material": )") +
                                 c.material + "}]}]}";
        try {
            Engine::SceneFiles::LoadText(rt->GetProject(), text, "scenes/T.json", "T", 0);
            ADD_FAILURE() << "loaded";
        } catch (const Engine::ContentException& e) {
            // The error points at the component's field in every case, even when the fault lies
            // inside the material file or its colour. The reason is matched only in part.
            EXPECT_EQ(e.Error().field, "/objects/0/components/0/_material");
            EXPECT_NE(e.Error().reason.find(c.reason), std::string::npos) << e.Error().reason;
        }
    }
}

TEST(MaterialAssets, EveryRuntimeReadsTheFilesAfresh) {
    TestSupport::TempDir dir;
    dir.Write("project.json", R"({"scenes": ["scenes/Main.json"]})");
    dir.Write("materials/M.json", R"({"color": [0, 1, 0]})");
    dir.Write(
        "scenes/Main.json",
        R"({"objects": [{"name": "A", "components": [{"type": "Renderer", "_material": "materials/M.json"}]}]})");
    {
        // This runtime must end with the block, before the second one starts. The white set here
        // changes the loaded material, not the file, so the second runtime reads green again.
        TestSupport::TestRuntime rt(dir.Path());
        ASSERT_TRUE(rt->LoadSceneNow(0));
        rt->ActiveScene().Find("A")->GetComponent<Renderer>()->SharedMaterial()->SetMainColor(
            {1, 1, 1, 1});
    }
    EXPECT_EQ(Engine::MaterialAssets::LoadedCount(), 0);
    TestSupport::TestRuntime rt(dir.Path());
    ASSERT_TRUE(rt->LoadSceneNow(0));
    ExpectColor(
        rt->ActiveScene().Find("A")->GetComponent<Renderer>()->SharedMaterial()->MainColor(),
        {0, 1, 0, 1});
}

TEST(Renderer, BuiltInCodeWithoutAMaterialGetsAWhiteOwnOne) {
    TestSupport::TestRuntime rt;
    auto* r = rt->CreateObject("Box").AddComponent<Renderer>();
    EXPECT_EQ(r->SharedMaterial(), nullptr);
    ExpectColor(r->OwnMaterial().MainColor(), {1, 1, 1, 1});
    // The test keeps its own pointer, so the material stays alive and its address cannot be reused
    // by the copy made below.
    auto shared = std::make_shared<Material>("Shared", Color{0, 0, 0, 1});
    r->SetSharedMaterial(shared);
    EXPECT_EQ(r->SharedMaterial(), shared.get());
    // Setting a shared material replaces the earlier own one, so this call has to make a new copy
    // instead of handing out the shared object.
    EXPECT_NE(&r->OwnMaterial(), shared.get());
}

} // namespace
