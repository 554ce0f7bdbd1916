#pragma once

#include "engine/host/gl/Gl.h"

#include <stdexcept>
#include <string>

namespace Engine {

// A shader program that failed to compile or link: the stage and the driver's own words.
class ShaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first lines of every shader: the sources are written once, in the GLSL that OpenGL
// 3.3 core and WebGL 2 (GLSL ES 3.00) share, and this says which of the two it is.
#if defined(__EMSCRIPTEN__)
inline constexpr const char* kGlslHeader = "#version 300 es\nprecision highp float;\n"
                                           "precision highp sampler2DShadow;\n";
#else
inline constexpr const char* kGlslHeader = "#version 330 core\n";
#endif

// One linked vertex + fragment program, its sources after kGlslHeader. Compiling fails loudly
// (ShaderError), never into a program that draws nothing.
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
