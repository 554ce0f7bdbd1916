#include "engine/render/StaticBatch.h"
#include "engine/render/Frustum.h"
#include "engine/render/MeshData.h"
#include "tests/engine/ui/SceneText.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

using Engine::BatchGeometry;
using Engine::StaticBatch;

StaticBatch::Piece Cube(glm::vec3 position, glm::vec3 scale = glm::vec3(1),
                        Engine::Color color = {}) {
    StaticBatch::Piece p;
    p.position = position;
    p.scale = scale;
    p.color = color;
    return p;
}

// Pieces fall into squares of the chunk size by their position, the squares in order of z
// and then x; each chunk's sphere holds every vertex of its run.
TEST(StaticBatch, MergesPiecesIntoChunksBySquareWithSpheresAroundThem) {
    const size_t cube = Engine::BuildUnitMesh(Engine::MeshKind::Cube).size();
    const std::vector<StaticBatch::Piece> pieces = {
        Cube({40, 0, 5}),
        Cube({-3, 0, 70}, {2, 4, 2}),
        Cube({5, 0, 6}),
        Cube({-40, 0, 1}),
        Cube({10, 0, 8}, {1, 1, 1}, {1, 0, 0, 1}),
    };
    const BatchGeometry g = StaticBatch::Build(pieces, {}, 32);
    ASSERT_EQ(g.vertices.size(), pieces.size() * cube);
    // Squares (z, x): (0, -2) for x = -40, (0, 0) for the two near the middle, (0, 1) for
    // x = 40, (2, -1) for the far one.
    ASSERT_EQ(g.chunks.size(), 4u);
    const int counts[] = {1, 2, 1, 1};
    int first = 0;
    for (size_t i = 0; i < g.chunks.size(); ++i) {
        const Engine::BatchChunk& c = g.chunks[i];
        EXPECT_EQ(c.first, first) << i;
        EXPECT_EQ(c.count, counts[i] * static_cast<int>(cube)) << i;
        first += c.count;
        for (int v = c.first; v < c.first + c.count; ++v) {
            EXPECT_LE(glm::length(g.vertices[static_cast<size_t>(v)].position - c.centre),
                      c.radius + 1e-4f);
        }
    }
    EXPECT_NEAR(g.chunks[0].centre.x, -40, 1e-4f);
    EXPECT_NEAR(g.chunks[3].centre.z, 70, 1e-4f);
    EXPECT_NEAR(g.chunks[3].radius, glm::length(glm::vec3(2, 4, 2)) * 0.5f, 1e-4f);
    // The red piece is the second of the middle square's run, in the pieces' order.
    const auto& red = g.vertices[static_cast<size_t>(g.chunks[1].first) + cube];
    EXPECT_EQ(red.color, glm::vec3(1, 0, 0));
    EXPECT_EQ(g.vertices[static_cast<size_t>(g.chunks[1].first)].color, glm::vec3(1));
}

// A piece's mesh is placed by its position, rotation and scale; normals follow the inverse
// transpose (a squashed sphere's top still faces up) and stay one long.
TEST(StaticBatch, PlacesTurnsAndScalesEachPieceWithItsNormals) {
    StaticBatch::Piece sphere;
    sphere.mesh = "Sphere";
    sphere.position = {3, 1, 2};
    sphere.scale = {4, 0.5f, 4};
    sphere.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    StaticBatch::Piece turned = Cube({0, 0, 0}, {4, 1, 1});
    turned.rotation = sphere.rotation;
    const BatchGeometry g = StaticBatch::Build({sphere, turned}, {}, 100);
    ASSERT_EQ(g.chunks.size(), 1u);
    glm::vec3 low(1e9f), high(-1e9f);
    const size_t sphereCount = Engine::BuildUnitMesh(Engine::MeshKind::Sphere).size();
    for (size_t i = 0; i < g.vertices.size(); ++i) {
        const auto& v = g.vertices[i];
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        if (i < sphereCount) {
            // On the squashed sphere the normal leans the way the surface does: the point
            // over the middle faces up.
            const glm::vec3 local = (v.position - sphere.position) / glm::vec3(4, 0.5f, 4);
            const glm::vec3 expected = glm::normalize(local / glm::vec3(4, 0.5f, 4));
            EXPECT_NEAR(glm::dot(v.normal, expected), 1.0f, 1e-3f) << i;
        } else {
            low = glm::min(low, v.position);
            high = glm::max(high, v.position);
        }
    }
    // Turned a quarter about y, the long side lies along z.
    EXPECT_NEAR(high.z - low.z, 4, 1e-4f);
    EXPECT_NEAR(high.x - low.x, 1, 1e-4f);
}

// The far sides of the pieces are not drawn, so every triangle must keep its outward
// winding, a mirrored piece's too.
TEST(StaticBatch, EveryTriangleFacesTheWayItsNormalSaysMirroredOrNot) {
    for (const glm::vec3 scale : {glm::vec3(1, 2, 1), glm::vec3(-1, 2, 1), glm::vec3(-1, -2, 1)}) {
        StaticBatch::Piece piece = Cube({0, 0, 0}, scale);
        piece.mesh = "capsule";
        const BatchGeometry g = StaticBatch::Build({piece}, {}, 32);
        ASSERT_FALSE(g.vertices.empty());
        for (size_t i = 0; i + 2 < g.vertices.size(); i += 3) {
            const auto& v = g.vertices;
            const glm::vec3 face =
                glm::cross(v[i + 1].position - v[i].position, v[i + 2].position - v[i].position);
            if (glm::length(face) < 1e-7f) {
                continue; // the poles' slivers
            }
            ASSERT_GT(glm::dot(face, v[i].normal + v[i + 1].normal + v[i + 2].normal), 0.0f)
                << "scale " << scale.x << ", " << scale.y << ", triangle " << i / 3;
        }
    }
}

TEST(StaticBatch, LoadsWithItsMeshFilesAndRefusesWhatItCannotDraw) {
    const std::string rock =
        TestSupport::ReadFile(TestSupport::BundledContent() / "meshes" / "Rock.gltf");
    const auto scene = [&](const std::string& pieces) {
        return R"({"objects": [{"name": "Scenery", "components": [{"type": "StaticBatch",
          "_meshes": ["meshes/Rock.gltf"], "_pieces": [)" +
               pieces + "]}]}]}";
    };
    {
        TestSupport::SceneText ok(scene(R"({"mesh": "meshes/Rock.gltf", "position": [0, 0, 40]},
                                            {"mesh": "cylinder", "color": "#336633"})"),
                                  {1080, 1920}, std::nullopt, {{"meshes/Rock.gltf", rock}});
        ASSERT_TRUE(ok.loaded) << testing::PrintToString(ok.Log().Messages());
        StaticBatch& batch = ok.Get<StaticBatch>("Scenery");
        ASSERT_EQ(StaticBatch::Enabled().size(), 1u);
        EXPECT_EQ(StaticBatch::Enabled()[0], &batch);
        const BatchGeometry& g = batch.Geometry();
        EXPECT_EQ(g.chunks.size(), 2u);
        EXPECT_EQ(g.vertices.size(),
                  60u + Engine::BuildUnitMesh(Engine::MeshKind::Cylinder).size());
        // Nothing of it collides, and it leaves the drawing list with its object.
        EXPECT_TRUE(ok.Find("Scenery").GetComponents<Engine::Component>().size() == 1);
        ok.Find("Scenery").SetActive(false);
        EXPECT_TRUE(StaticBatch::Enabled().empty());
    }
    struct Bad {
        const char* pieces;
        const char* says;
    };
    const Bad cases[] = {
        {R"({"mesh": "meshes/Tree.gltf"})", "piece 0's mesh \"meshes/Tree.gltf\" is neither"},
        {R"({"mesh": "cube"}, {"mesh": "cone"})", "piece 1's mesh \"cone\" is neither"},
        {R"({"mesh": "cube", "color": [1, 1, 1, 0.5]})", "piece 0's colour is see-through"},
    };
    for (const Bad& c : cases) {
        TestSupport::SceneText bad(scene(c.pieces), {1080, 1920}, std::nullopt,
                                   {{"meshes/Rock.gltf", rock}});
        EXPECT_FALSE(bad.loaded) << c.pieces;
        const auto messages = bad.Log().Messages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                [&](const std::string& m) {
                                    return m.find(c.says) != std::string::npos &&
                                           m.find("_pieces") != std::string::npos;
                                }))
            << c.pieces << ": " << testing::PrintToString(messages);
    }
}

// The camera's frustum leaves out spheres wholly behind, beside, before the near plane or
// beyond the far one, and keeps those that touch it.
TEST(Frustum, TellsSpheresWhollyOutsideFromThoseThatTouchIt) {
    // Looking down -z from the origin, 90 degrees each way, near 1, far 100.
    const glm::mat4 m = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
    const Engine::Frustum f = Engine::Frustum::Of(m);
    struct Case {
        glm::vec3 centre;
        float radius;
        bool outside;
    };
    const Case cases[] = {
        {{0, 0, -50}, 1, false}, {{0, 0, 10}, 1, true},       {{0, 0, 10}, 12, false},
        {{60, 0, -50}, 1, true}, {{60, 0, -50}, 8, false},    {{0, -60, -50}, 1, true},
        {{0, 0, -102}, 1, true}, {{0, 0, -100.5f}, 1, false}, {{0, 0, -0.2f}, 0.5f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.Outside(c.centre, c.radius), c.outside)
            << c.centre.x << ", " << c.centre.y << ", " << c.centre.z << " r " << c.radius;
    }
}

} // namespace
