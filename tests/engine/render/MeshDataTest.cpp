/*
 * Builds the unit meshes listed in a table and walks each as a plain triangle list, three vertices
 * at a time. Each triangle's winding is compared with its vertex normals, while all positions grow
 * a bounding box that is checked against the table at the end.
 */
#include "engine/render/MeshData.h"

#include <gtest/gtest.h>

namespace {

struct MeshCase {
    Engine::MeshKind kind;
    glm::vec3 min;
    glm::vec3 max;
};

// Every unit mesh fills exactly the box its documentation promises, and every triangle
// faces the way its vertex normals say: the lighting, the shadows and a renderer's scale
// all rely on both.
TEST(MeshData, UnitMeshesFillTheirBoxAndFaceOutwards) {
    const MeshCase cases[] = {
        {Engine::MeshKind::Cube, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {Engine::MeshKind::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {Engine::MeshKind::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
        {Engine::MeshKind::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
        {Engine::MeshKind::Plane, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}},
    };
    for (const MeshCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const auto mesh = Engine::BuildUnitMesh(c.kind);
        ASSERT_FALSE(mesh.empty());
        ASSERT_EQ(mesh.size() % 3, 0u);
        // The box starts inside out, so the first vertex sets both corners.
        glm::vec3 lo(1e9f);
        glm::vec3 hi(-1e9f);
        int facing = 0;
        for (size_t i = 0; i < mesh.size(); i += 3) {
            // The cross product of two edges points to the side the winding faces, and its length
            // is twice the triangle's area. An area near zero therefore leaves no usable
            // direction.
            const glm::vec3 face = glm::cross(mesh[i + 1].position - mesh[i].position,
                                              mesh[i + 2].position - mesh[i].position);
            for (size_t k = i; k < i + 3; ++k) {
                EXPECT_NEAR(glm::length(mesh[k].normal), 1.0f, 1e-4f);
                lo = glm::min(lo, mesh[k].position);
                hi = glm::max(hi, mesh[k].position);
            }
            if (glm::length(face) < 1e-7f) {
                continue; // the sliver at a pole
            }
            // Vertex normals differ across a curved surface, so their sum stands for the whole
            // triangle; only the sign of the dot product matters.
            const glm::vec3 normal = mesh[i].normal + mesh[i + 1].normal + mesh[i + 2].normal;
            EXPECT_GT(glm::dot(face, normal), 0.0f) << "triangle " << i / 3 << " faces inwards";
            ++facing;
        }
        // Fails a mesh made only of slivers, for which no facing was checked.
        EXPECT_GT(facing, 0);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(lo[axis], c.min[axis], 1e-4f);
            EXPECT_NEAR(hi[axis], c.max[axis], 1e-4f);
        }
    }
}

} // namespace
