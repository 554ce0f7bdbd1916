#pragma once

#include "engine/host/gl/Gl.h"

#include <glm/glm.hpp>

namespace Engine {

// The game's picture under the pause menu, kept in a texture: the scene is drawn once when
// the game stops, and each frame of the menu copies it back instead of drawing the scene
// again, so a paused game costs next to nothing.
class FrozenFrame {
public:
    FrozenFrame() = default;
    ~FrozenFrame() { ReleaseGl(); }
    FrozenFrame(const FrozenFrame&) = delete;
    FrozenFrame& operator=(const FrozenFrame&) = delete;

    // Copies the back buffer, `size` pixels, in. Without a copy (a multisampled back buffer
    // cannot take one back) Restore says so and the scene is drawn each time.
    void Keep(glm::ivec2 size);
    // Copies the kept picture back into the back buffer; false when none of this size is
    // kept.
    bool Restore(glm::ivec2 size) const;
    void Forget() { kept_ = false; }
    // While the context is still there.
    void ReleaseGl();

private:
    static void Blit(GLuint from, GLuint to, glm::ivec2 size);

    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    glm::ivec2 size_{0};
    bool kept_ = false;
};

} // namespace Engine
