#pragma once

#include "engine/host/gl/GlProgram.h"

#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace Engine {

// Draws every enabled particle system as camera-facing quads: one instanced draw per
// emitter, blended over the scene without writing depth, fogged as the lit scene is.
// Construction compiles the shaders and throws ShaderError when the driver refuses them.
class GlParticles {
public:
    GlParticles();
    ~GlParticles();
    GlParticles(const GlParticles&) = delete;
    GlParticles& operator=(const GlParticles&) = delete;

    struct Fog {
        glm::vec3 color;
        float start;
        float end;
    };
    // `cameraToWorld` gives the quads' axes and the eye. Expects the scene's depth buffer
    // bound and leaves blending on.
    void Draw(const glm::mat4& viewProjection, const glm::mat4& cameraToWorld, const Fog& fog);

private:
    struct Instance {
        glm::vec4 centreAndSize;
        glm::vec4 color;
    };

    std::unique_ptr<GlProgram> program_;
    GLint viewProjection_ = -1;
    GLint right_ = -1;
    GLint up_ = -1;
    GLint eye_ = -1;
    GLint fogColor_ = -1;
    GLint fog_ = -1;
    GLuint vao_ = 0;
    GLuint cornerVbo_ = 0;
    GLuint instanceVbo_ = 0;
    // Kept between frames and grown to the largest emitter, so a steady frame allocates
    // nothing.
    std::vector<Instance> instances_;
};

} // namespace Engine
