#pragma once

#include <epoxy/gl.h>
#include <stdexcept>
#include <string>

namespace Engine {

// A shader program that failed to compile or link: the stage and the driver's own words.
class ShaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One linked vertex + fragment program. Compiling fails loudly (ShaderError), never into a
// program that draws nothing.
class GlProgram {
public:
    GlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void Use() const { glUseProgram(id_); }
    // -1 (which GL ignores) for a uniform the driver optimised away.
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
};

} // namespace Engine
