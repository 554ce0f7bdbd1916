#pragma once

#include "engine/core/Runtime.h"

#include <glm/glm.hpp>

namespace Engine {

// Draws the loaded scenes with the fixed-function pipeline: every active renderer's mesh
// in its material's colour, lit by one light from above, transparent ones last.
class GlScene {
public:
    GlScene();
    ~GlScene();
    GlScene(const GlScene&) = delete;
    GlScene& operator=(const GlScene&) = delete;

    void Draw(Runtime& runtime, glm::ivec2 screen, bool debugShapes);

private:
    struct Mesh;
    Mesh* meshes_ = nullptr;
};

} // namespace Engine
