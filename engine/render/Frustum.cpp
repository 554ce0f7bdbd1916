#include "engine/render/Frustum.h"

namespace Engine {

Frustum Frustum::Of(const glm::mat4& m) {
    // A clip-space point lies within -w..w on each axis; each bound is a row of the matrix
    // added to or taken from its last row (glm's matrices are indexed by column first).
    const auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Frustum f;
    for (int axis = 0; axis < 3; ++axis) {
        f.planes[static_cast<size_t>(axis * 2)] = row(3) + row(axis);
        f.planes[static_cast<size_t>(axis * 2 + 1)] = row(3) - row(axis);
    }
    for (glm::vec4& p : f.planes) {
        const float length = glm::length(glm::vec3(p));
        p = length > 0.0f ? p / length : glm::vec4(0, 0, 0, 1);
    }
    return f;
}

bool Frustum::Outside(glm::vec3 centre, float radius) const {
    for (const glm::vec4& p : planes) {
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) {
            return true;
        }
    }
    return false;
}

} // namespace Engine
