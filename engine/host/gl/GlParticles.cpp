/*
 * Turns each enabled system's particles into instance records, a centre with size and a colour,
 * and draws them over one shared four-corner quad. The constructor compiles the program and
 * records the attribute layout in a vertex array; Draw then refills a single instance buffer for
 * each system in turn. The vertex shader spreads the corners along the camera's axes, and the
 * fragment shader cuts the quad to a disc and applies the fog.
 */
#include "engine/host/gl/GlParticles.h"

#include "engine/render/ParticleSystem.h"

#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

namespace Engine {

namespace {

// Corners run from -1 to 1, so the size is halved to be the full width: a size of 2 with corner
// (1, 1) reaches 1 unit right and 1 up from the centre. GlProgram puts its common header ahead of
// this text.
const char* const kVertex = R"(layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreAndSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec3 world = aCentreAndSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (aCentreAndSize.w * 0.5);
    vCorner = aCorner;
    vColor = aColor;
    vWorld = world;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// A round spot with a soft rim, so a quad never shows its corners.
const char* const kFragment = R"(in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
    float r = dot(vCorner, vCorner);
    if (r > 1.0) {
        discard;
    }
    float fog = clamp((length(uEye - vWorld) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    float rim = 1.0 - smoothstep(0.55, 1.0, r);
    fragColor = vec4(mix(vColor.rgb, uFogColor, fog * fog), vColor.a * rim);
}
)";

// Ordered for a triangle strip, whose two triangles share the edge between the second and third
// corners. The fragment shader's r is 2 at these corners and 1 at the middle of each side, so the
// disc just touches the sides.
const glm::vec2 kCorners[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

} // namespace

GlParticles::GlParticles() {
    // Compiled before any buffer is made: if this throws, the destructor does not run, and there
    // are no GL names yet to lose.
    program_ = std::make_unique<GlProgram>("particles", kVertex, kFragment);
    viewProjection_ = program_->Uniform("uViewProjection");
    right_ = program_->Uniform("uRight");
    up_ = program_->Uniform("uUp");
    eye_ = program_->Uniform("uEye");
    fogColor_ = program_->Uniform("uFogColor");
    fog_ = program_->Uniform("uFog");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &cornerVbo_);
    glGenBuffers(1, &instanceVbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kCorners), kCorners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
    // The buffer has no storage yet. The attribute pointers remember its name, so they stay valid
    // when Draw gives it new data.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(offsetof(Instance, centreAndSize)));
    // A divisor of 1 steps once per instance, so all four corners read the same particle;
    // attribute 0 keeps the default and steps per vertex.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(offsetof(Instance, color)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

GlParticles::~GlParticles() {
    glDeleteBuffers(1, &cornerVbo_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &vao_);
}

void GlParticles::Draw(const glm::mat4& viewProjection, const glm::mat4& cameraToWorld,
                       const Fog& fog) {
    bool begun = false;
    for (const ParticleSystem* system : ParticleSystem::Enabled()) {
        if (system->Particles().empty() || !system->IsActiveAndEnabled()) {
            continue;
        }
        // State is set at the first system with something to draw, so a frame without particles
        // leaves GL untouched.
        if (!begun) {
            begun = true;
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_DEPTH_TEST);
            // A quad that wrote depth would hide the particles behind it that are drawn later,
            // even through its soft rim.
            glDepthMask(GL_FALSE);
            program_->Use();
            glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection));
            // Columns 0, 1 and 3 are the camera's right, up and position in the world. Any scale
            // in this matrix would scale the quads too.
            glUniform3fv(right_, 1, glm::value_ptr(glm::vec3(cameraToWorld[0])));
            glUniform3fv(up_, 1, glm::value_ptr(glm::vec3(cameraToWorld[1])));
            glUniform3fv(eye_, 1, glm::value_ptr(glm::vec3(cameraToWorld[3])));
            glUniform3fv(fogColor_, 1, glm::value_ptr(fog.color));
            glUniform2f(fog_, fog.start, fog.end);
            glBindVertexArray(vao_);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        }
        instances_.clear();
        for (const ParticleSystem::Particle& p : system->Particles()) {
            instances_.push_back(
                {glm::vec4(p.position, system->SizeOf(p)), system->ColorOf(p).ToVec4()});
        }
        // Replaces the whole storage each time, so the driver need not wait for the previous
        // system's draw to finish reading.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                     instances_.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(instances_.size()));
    }
    if (begun) {
        // The mask also governs glClear, so leaving it off would keep the next depth clear from
        // working.
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

} // namespace Engine
