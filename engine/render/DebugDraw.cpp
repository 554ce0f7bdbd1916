/*
 * Gathers debug shapes as one flat list of lines, rebuilt on every collection. Boxes and spheres
 * are broken down into single lines, so the receiver handles one kind of shape. Subscribers add
 * theirs while the request callback runs.
 */
#include "engine/render/DebugDraw.h"

#include "engine/runtime/Runtime.h"

#include <cmath>

namespace Engine {

namespace {
[[maybe_unused]] const bool kReset = RegisterStaticReset(&DebugDraw::ResetStatics);
}

void DebugDraw::ResetStatics() {
    Requests.Clear();
    lines_.clear();
}

void DebugDraw::Line(glm::vec3 from, glm::vec3 to, Color color) {
    lines_.push_back({from, to, color});
}

void DebugDraw::WireBox(glm::vec3 center, glm::vec3 size, Color color) {
    const glm::vec3 h = size * 0.5f;
    glm::vec3 c[8];
    for (int i = 0; i < 8; ++i) {
        // The three bits of the index pick the side on x, y and z: corner 5 is +x, -y, +z.
        c[i] = center + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    }
    // The twelve edges join corners that differ in one coordinate.
    for (int i = 0; i < 8; ++i) {
        for (int bit : {1, 2, 4}) {
            // Going only from a clear bit to a set one draws each edge once: corner 0 starts
            // three, corner 7 none.
            if ((i & bit) == 0) {
                Line(c[i], c[i | bit], color);
            }
        }
    }
}

void DebugDraw::WireSphere(glm::vec3 center, float radius, Color color) {
    constexpr int kSegments = 24;
    // Draws three circles, each around one axis in the plane of the other two, 72 lines in all.
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < kSegments; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / kSegments;
            const float b = 6.2831853f * static_cast<float>(i + 1) / kSegments;
            auto point = [&](float t) {
                glm::vec3 p(0.0f);
                p[(axis + 1) % 3] = std::cos(t) * radius;
                p[(axis + 2) % 3] = std::sin(t) * radius;
                return center + p;
            };
            Line(point(a), point(b), color);
        }
    }
}

const std::vector<DebugDraw::LineShape>& DebugDraw::Collect() {
    // Lines added before this call are dropped. The returned list is reused, so it holds only
    // until the next collection or reset.
    lines_.clear();
    Requests.Raise();
    return lines_;
}

} // namespace Engine
