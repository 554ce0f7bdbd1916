/*
 * Reads glTF meshes from the bundled content, from small documents written by Triangle(), and by
 * name through the field codec. Triangle() leaves the accessor, view and buffer fields to the
 * caller, and a TempDir holds the files they refer to. The valid size is 36 bytes throughout:
 * three positions of three 4-byte floats. Refusals are expected as a FieldError, and the tests
 * look for a telling part of its message.
 */
#include "engine/render/MeshFile.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/Project.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

// The bundled hat, read from its glTF file: a cone one unit across and one tall, every
// triangle facing the way its normals say.
TEST(MeshFile, ReadsTheBundledHat) {
    const Engine::Project project = Engine::Project::Load(TestSupport::BundledContent());
    const auto mesh = Engine::MeshFile::Load(project, "meshes/Hat.gltf");
    ASSERT_EQ(mesh.vertices.size() % 3, 0u);
    // Together with the check above this means at least 11 triangles, so the loop below has
    // something to test.
    ASSERT_GT(mesh.vertices.size(), 30u);
    glm::vec3 lo(1e9f);
    glm::vec3 hi(-1e9f);
    for (size_t i = 0; i < mesh.vertices.size(); i += 3) {
        const auto& v = mesh.vertices;
        const glm::vec3 face =
            glm::cross(v[i + 1].position - v[i].position, v[i + 2].position - v[i].position);
        // A triangle without area would give 0 and fail here, so the hat may not contain any.
        EXPECT_GT(glm::dot(face, v[i].normal + v[i + 1].normal + v[i + 2].normal), 0.0f)
            << "triangle " << i / 3;
        for (size_t k = i; k < i + 3; ++k) {
            EXPECT_NEAR(glm::length(v[k].normal), 1.0f, 1e-4f);
            lo = glm::min(lo, v[k].position);
            hi = glm::max(hi, v[k].position);
        }
    }
    // The hat stands on y = 0 instead of being centred on the origin.
    EXPECT_NEAR(lo.y, 0.0f, 1e-5f);
    EXPECT_NEAR(hi.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hi.x - lo.x, 1.0f, 1e-3f);
}

// One triangle (three positions, 36 bytes in an external buffer) with the accessor, view
// and buffer fields given, so that each case changes one of them.
std::string Triangle(const std::string& accessor, const std::string& view,
                     const std::string& buffer) {
    // There is no NORMAL attribute, so the reader has to supply the normals itself.
    return R"({"asset": {"version": "2.0"},
               "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
               "accessors": [{"bufferView": 0, "componentType": 5126, "type": "VEC3", )" +
           accessor + R"(}],
               "bufferViews": [{"buffer": 0, )" +
           view + R"(}],
               "buffers": [{)" +
           buffer + "}]}";
}

struct MeshCase {
    const char* name;
    std::string text;
    const char* error; // a part of the message; nullptr: the mesh reads
};

TEST(MeshFile, ChecksEveryCountAndOffsetAgainstTheBytesPresent) {
    TestSupport::TempDir dir;
    dir.Write("project.json", R"({"scenes": ["s.json"]})");
    dir.Write("meshes/tri.bin", std::string(36, '\0'));
    dir.Write("outside.bin", std::string(36, '\0'));
    std::string infinite;
    for (int i = 0; i < 9; ++i) {
        // The length of 4 is needed because the text begins with zero bytes: without it the string
        // would end at once and be empty.
        infinite += std::string("\0\0\x80\x7f", 4); // +inf, little-endian
    }
    dir.Write("meshes/inf.bin", infinite);
    std::string huge;
    for (int i = 0; i < 9; ++i) {
        huge += std::string("\xca\xf2\x49\x71", 4); // 1e30: its square overflows a float
    }
    dir.Write("meshes/huge.bin", huge);
    std::string hugeNormals =
        Triangle(R"("count": 3)", R"("byteLength": 36)", R"("uri": "huge.bin", "byteLength": 36)");
    // Accessor 0 now serves as positions and as normals, so each normal is about 1.7e30 long. 13
    // is the number of characters replaced.
    hugeNormals.replace(hugeNormals.find(R"("POSITION": 0)"), 13, R"("POSITION": 0, "NORMAL": 0)");
    const std::string file = R"("uri": "tri.bin", "byteLength": 36)";
    // The large numbers are chosen so that 64-bit sums wrap to something that looks small enough.
    // The first count times 12 bytes is 4 × 2^64 + 8, which wraps to 8. The accessor offset is
    // 2^64 - 16, and adding 36 gives 20. The view offset is 2^64 - 1, and adding 36 gives 35. Two
    // strides of 2^63 - 1 plus 12 bytes give 10. Where only the mesh's name is expected, the test
    // leaves open which check refuses the document.
    const MeshCase cases[] = {
        {"a triangle", Triangle(R"("count": 3)", R"("byteLength": 36)", file), nullptr},
        {"a count whose size wraps",
         Triangle(R"("count": 6148914691236517206)", R"("byteLength": 36)", file),
         "elements beyond its buffer view"},
        {"a count of 2^63",
         Triangle(R"("count": 9223372036854775808)", R"("byteLength": 36)", file),
         "mesh 'meshes/m.gltf'"},
        {"an offset past the view",
         Triangle(R"("count": 3, "byteOffset": 18446744073709551600)", R"("byteLength": 36)", file),
         "mesh 'meshes/m.gltf'"},
        {"a view past its buffer", Triangle(R"("count": 3)", R"("byteLength": 72)", file),
         "mesh 'meshes/m.gltf'"},
        {"a view offset that wraps",
         Triangle(R"("count": 3)", R"("byteOffset": 18446744073709551615, "byteLength": 36)", file),
         "mesh 'meshes/m.gltf'"},
        {"a stride that wraps",
         Triangle(R"("count": 3)", R"("byteLength": 36, "byteStride": 9223372036854775807)", file),
         "mesh 'meshes/m.gltf'"},
        {"a buffer beyond the content folder",
         Triangle(R"("count": 3)", R"("byteLength": 36)",
                  R"("uri": "../../outside.bin", "byteLength": 36)"),
         "leads outside the content folder"},
        {"a buffer that is a folder",
         Triangle(R"("count": 3)", R"("byteLength": 36)", R"("uri": ".", "byteLength": 36)"),
         "it is a folder, not a regular file"},
        {"a buffer whose name holds a line break",
         Triangle(R"("count": 3)", R"("byteLength": 36)", R"("uri": "a\nb.bin", "byteLength": 36)"),
         "'meshes/a\\nb.bin'"},
        {"a missing buffer",
         Triangle(R"("count": 3)", R"("byteLength": 36)", R"("uri": "no.bin", "byteLength": 36)"),
         "cannot read the buffer 'meshes/no.bin'"},
        {"normals too long to measure", hugeNormals, nullptr},
        {"positions at infinity",
         Triangle(R"("count": 3)", R"("byteLength": 36)", R"("uri": "inf.bin", "byteLength": 36)"),
         "has a position that is not a finite number"},
        {"not JSON", "not json at all", "mesh 'meshes/m.gltf' cannot be read"},
        {"no meshes", R"({"asset": {"version": "2.0"}})", "has no triangles"},
    };
    const Engine::Project project = Engine::Project::Load(dir.Path());
    for (const MeshCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto mesh = Engine::MeshFile::Parse(project, c.text, "meshes/m.gltf");
            // Reached when Parse() did not throw, so a case that expects an error fails here.
            EXPECT_EQ(c.error, nullptr) << "read";
            ASSERT_EQ(mesh.vertices.size(), 3u);
            for (const Engine::MeshVertex& v : mesh.vertices) {
                // This holds for the first case too, where all three corners lie at the origin and
                // no direction can be computed from them, and for normals whose length overflows.
                EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-5f);
            }
        } catch (const Engine::FieldError& e) {
            // ASSERT leaves the test here, because find() below must not be given a null pointer.
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            // The message stays on one line even when a file name holds a line break: JSON turns
            // the \n in a\nb.bin into a real one, and the message shows it escaped again.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
    }
}

// A mesh named again is read again and parsed again only when its bytes are not the ones
// parsed before: the same bytes give the same mesh (shared), an edited file or buffer is
// read as it now stands.
TEST(MeshFile, ANamedMeshIsParsedAgainOnlyWhenItsBytesChanged) {
    TestSupport::TempDir dir;
    dir.Write("project.json", R"({"scenes": ["s.json"]})");
    // The buffer sits inside the glTF text as a data URI, so another triangle changes the bytes of
    // the mesh file itself.
    const auto embedded = [](const std::string& base64) {
        return Triangle(R"("count": 3)", R"("byteLength": 36)",
                        R"("uri": "data:application/octet-stream;base64,)" + base64 +
                            R"(", "byteLength": 36)");
    };
    // One triangle, its right angle at the origin, sides of 1 and of 2.
    const std::string unit = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";
    const std::string twice = "AAAAAAAAAAAAAAAAAAAAQAAAAAAAAAAAAAAAAAAAAEAAAAAA";
    const Engine::Project project = Engine::Project::Load(dir.Path());
    Engine::ReadContext ctx;
    ctx.project = &project;
    // Each call starts with a fresh MeshFileRef, so two equal results cannot come from a reference
    // that was simply left as it was.
    const auto read = [&](const std::string& name) {
        Engine::MeshFileRef mesh;
        Engine::FieldCodec<Engine::MeshFileRef>::Read(mesh, Engine::Json(name), ctx);
        return mesh;
    };
    // Vertex 1 is the corner on the x axis, so its x is the length of that side.
    const auto side = [](const Engine::MeshFileRef& mesh) {
        return mesh->vertices.at(1).position.x;
    };

    dir.Write("meshes/m.gltf", embedded(unit));
    const auto first = read("meshes/m.gltf");
    EXPECT_EQ(read("meshes/m.gltf"), first);
    dir.Write("meshes/m.gltf", embedded(twice));
    EXPECT_EQ(side(read("meshes/m.gltf")), 2.0f);
    // A mesh already held keeps its shape; the edited file gives a new one.
    EXPECT_EQ(side(first), 1.0f);

    // Its buffer in a file of its own: the mesh's bytes stay, the buffer's change.
    const auto floats = [](float s) {
        // The corners are (0, 0, 0), (s, 0, 0) and (0, s, 0). The floats are copied in the
        // machine's own byte order, which matches glTF's only on a little-endian machine.
        const float v[9] = {0, 0, 0, s, 0, 0, 0, s, 0};
        return std::string(reinterpret_cast<const char*>(v), sizeof v);
    };
    dir.Write("meshes/b.gltf", Triangle(R"("count": 3)", R"("byteLength": 36)",
                                        R"("uri": "b.bin", "byteLength": 36)"));
    dir.Write("meshes/b.bin", floats(1));
    EXPECT_EQ(side(read("meshes/b.gltf")), 1.0f);
    // The glTF text is unchanged here, so comparing its bytes alone would return the old mesh with
    // a side of 1.
    dir.Write("meshes/b.bin", floats(3));
    EXPECT_EQ(side(read("meshes/b.gltf")), 3.0f);
}

TEST(MeshFile, RefusesAMissingFileNamingIt) {
    TestSupport::TempDir dir;
    dir.Write("project.json", R"({"scenes": ["s.json"]})");
    const Engine::Project project = Engine::Project::Load(dir.Path());
    try {
        Engine::MeshFile::Load(project, "missing.gltf");
        // Without this the test would pass if Load() returned instead of throwing.
        ADD_FAILURE() << "read";
    } catch (const Engine::FieldError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot read the mesh 'missing.gltf'"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
