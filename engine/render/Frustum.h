#pragma once

#include <array>
#include <glm/glm.hpp>

namespace Engine {

// The six planes of what a view-projection matrix shows (GL's clip volume), for telling
// quickly which bounding spheres lie wholly outside it.
struct Frustum {
    // Each plane's normal points inwards: a point p is inside when dot(n, p) + d >= 0 for all.
    std::array<glm::vec4, 6> planes{};

    static Frustum Of(const glm::mat4& viewProjection);
    // True when the sphere lies wholly outside (a sphere touching the volume is not).
    bool Outside(glm::vec3 centre, float radius) const;
};

} // namespace Engine
