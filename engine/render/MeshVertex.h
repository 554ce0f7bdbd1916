#pragma once

#include <glm/glm.hpp>

namespace Engine {

// One corner of a drawn triangle.
struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

} // namespace Engine
