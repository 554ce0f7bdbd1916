#include "engine/render/MeshFile.h"
#include "engine/scene/ContentError.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

// The bundled hat, read from its glTF file: a cone one unit across and one tall, every
// triangle facing the way its normals say.
TEST(MeshFile, ReadsTheBundledHat) {
    const auto mesh = Engine::MeshFile::Load(TestSupport::BundledContent() / "meshes" / "Hat.gltf",
                                             "meshes/Hat.gltf");
    ASSERT_EQ(mesh.vertices.size() % 3, 0u);
    ASSERT_GT(mesh.vertices.size(), 30u);
    glm::vec3 lo(1e9f);
    glm::vec3 hi(-1e9f);
    for (size_t i = 0; i < mesh.vertices.size(); i += 3) {
        const auto& v = mesh.vertices;
        const glm::vec3 face =
            glm::cross(v[i + 1].position - v[i].position, v[i + 2].position - v[i].position);
        EXPECT_GT(glm::dot(face, v[i].normal + v[i + 1].normal + v[i + 2].normal), 0.0f)
            << "triangle " << i / 3;
        for (size_t k = i; k < i + 3; ++k) {
            EXPECT_NEAR(glm::length(v[k].normal), 1.0f, 1e-4f);
            lo = glm::min(lo, v[k].position);
            hi = glm::max(hi, v[k].position);
        }
    }
    EXPECT_NEAR(lo.y, 0.0f, 1e-5f);
    EXPECT_NEAR(hi.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hi.x - lo.x, 1.0f, 1e-3f);
}

TEST(MeshFile, RefusesWhatIsNoMesh) {
    TestSupport::TempDir dir;
    dir.Write("text.gltf", "not json at all");
    dir.Write("empty.gltf", R"({"asset": {"version": "2.0"}})");
    for (const char* name : {"text.gltf", "empty.gltf", "missing.gltf"}) {
        SCOPED_TRACE(name);
        try {
            Engine::MeshFile::Load(dir.Path() / name, name);
            ADD_FAILURE() << "read";
        } catch (const Engine::FieldError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

} // namespace
