/*
 * Generates the unit shapes as plain triangle lists, with no index buffer. BuildUnitMesh picks a
 * builder by kind, and the builders emit their four-cornered faces through Quad, which keeps the
 * winding of the corners it is given. Normals are stored per vertex, so corners shared by faces
 * are repeated, with equal normals where the surface is round and different ones where an edge is
 * sharp.
 */
#include "engine/render/MeshData.h"

#include <cmath>
#include <numbers>

namespace Engine {

namespace {

constexpr int kSegments = 24;
constexpr int kRings = 16;
constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;

// Splits the face along the diagonal from a to c. The corners must run counter-clockwise seen from
// outside, as both triangles inherit that order.
void Quad(std::vector<MeshVertex>& out, const MeshVertex& a, const MeshVertex& b,
          const MeshVertex& c, const MeshVertex& d) {
    out.insert(out.end(), {a, b, c, a, c, d});
}

std::vector<MeshVertex> Box() {
    std::vector<MeshVertex> v;
    const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Any axis perpendicular to n will do, so y serves except for the top and bottom faces,
        // where the cross product would be zero. With w = n x u, u x w points along n, which makes
        // the corner order below counter-clockwise from outside.
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 w = glm::cross(n, u);
        const glm::vec3 c = n * 0.5f;
        Quad(v, {c - u * 0.5f - w * 0.5f, n}, {c + u * 0.5f - w * 0.5f, n},
             {c + u * 0.5f + w * 0.5f, n}, {c - u * 0.5f + w * 0.5f, n});
    }
    return v;
}

// A sphere of the given radius whose halves are pulled apart by `middle` along y: a sphere
// for 0, a capsule otherwise (the band between the halves is the capsule's side).
std::vector<MeshVertex> Round(float radius, float middle) {
    std::vector<MeshVertex> v;
    auto point = [&](int ring, int seg) {
        // Two rings at the equator, one per half, so the side band is straight.
        const int half = kRings / 2;
        // Rings 8 and 9 both map to r = 8, theta a quarter turn, and differ only in the y shift
        // below; ring 17 maps to r = 16, the south pole.
        const int r = ring <= half ? ring : ring - 1;
        const float theta = static_cast<float>(r) / static_cast<float>(kRings) * kTurn * 0.5f;
        const float phi = static_cast<float>(seg) / static_cast<float>(kSegments) * kTurn;
        const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                          std::sin(theta) * std::sin(phi));
        glm::vec3 p = n * radius;
        p.y += ring <= half ? middle * 0.5f : -middle * 0.5f;
        return MeshVertex{p, n};
    };
    // Runs one band further than kRings because of the doubled equator: 17 bands, the last using
    // ring 17. For a sphere the band between rings 8 and 9 has no height, and at each pole one
    // triangle of every quad collapses.
    for (int ring = 0; ring <= kRings; ++ring) {
        for (int seg = 0; seg < kSegments; ++seg) {
            // Outward winding: from the north pole down, with phi turning clockwise seen
            // from above.
            Quad(v, point(ring, seg), point(ring, seg + 1), point(ring + 1, seg + 1),
                 point(ring + 1, seg));
        }
    }
    return v;
}

std::vector<MeshVertex> Cylinder() {
    std::vector<MeshVertex> v;
    auto rim = [](int seg) {
        const float phi = static_cast<float>(seg) / static_cast<float>(kSegments) * kTurn;
        return glm::vec3(std::cos(phi), 0, std::sin(phi));
    };
    const glm::vec3 up(0, 1, 0);
    for (int seg = 0; seg < kSegments; ++seg) {
        const glm::vec3 a = rim(seg);
        const glm::vec3 b = rim(seg + 1);
        // The unit rim vector doubles as the side's normal; halved, it gives the radius of 0.5,
        // while up puts the ends at y = 1 and -1.
        Quad(v, {a * 0.5f + up, a}, {b * 0.5f + up, b}, {b * 0.5f - up, b}, {a * 0.5f - up, a});
        // The caps get vertices of their own with vertical normals, which keeps the rim a sharp
        // edge. The rim points swap order between top and bottom so that both caps face outward.
        v.insert(v.end(), {{up, up}, {b * 0.5f + up, up}, {a * 0.5f + up, up}});
        v.insert(v.end(), {{-up, -up}, {a * 0.5f - up, -up}, {b * 0.5f - up, -up}});
    }
    return v;
}

std::vector<MeshVertex> Plane() {
    const glm::vec3 n(0, 1, 0);
    std::vector<MeshVertex> v;
    Quad(v, {{-0.5f, 0, -0.5f}, n}, {{-0.5f, 0, 0.5f}, n}, {{0.5f, 0, 0.5f}, n},
         {{0.5f, 0, -0.5f}, n});
    return v;
}

} // namespace

std::vector<MeshVertex> BuildUnitMesh(MeshKind kind) {
    switch (kind) {
    case MeshKind::Cube:
        return Box();
    case MeshKind::Sphere:
        return Round(0.5f, 0.0f);
    case MeshKind::Capsule:
        // The halves move 0.5 each way, so the poles land at y = 1 and -1: two tall, one across.
        return Round(0.5f, 1.0f);
    case MeshKind::Cylinder:
        return Cylinder();
    case MeshKind::Plane:
        return Plane();
    }
    return {};
}

} // namespace Engine
