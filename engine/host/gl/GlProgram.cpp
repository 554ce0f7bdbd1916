/*
 * Builds a GL program from two shader texts and turns driver refusals into ShaderError with the
 * driver's log. The constructor compiles the vertex stage, then the fragment stage, then links,
 * freeing on each failure what it had made so far. A constructed object therefore holds a linked
 * program, which the destructor deletes.
 */
#include "engine/host/gl/GlProgram.h"

#include <algorithm>
#include <vector>

namespace Engine {

namespace {

std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
            : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing zero and is 0 when there is no log; at least one zero
    // byte keeps the text a valid string.
    std::vector<char> text(static_cast<size_t>(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, text.data())
            : glGetShaderInfoLog(object, length, nullptr, text.data());
    std::string log(text.data());
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) {
        log.pop_back();
    }
    return log.empty() ? "no message from the driver" : log;
}

GLuint Compile(const std::string& name, GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    const char* const parts[] = {kGlslHeader, source};
    // GL reads both parts as one source, the header first; null lengths mean that each ends at its
    // zero.
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // Read before the delete, which takes the log with it.
        const std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        throw ShaderError("Cannot compile the " + name +
                          (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                          " shader: " + log);
    }
    return shader;
}

} // namespace

GlProgram::GlProgram(const std::string& name, const char* vertexSource,
                     const char* fragmentSource) {
    const GLuint vertex = Compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    try {
        fragment = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        // The vertex shader is a bare GL name that nothing else would free.
        glDeleteShader(vertex);
        throw;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vertex);
    glAttachShader(id_, fragment);
    glLinkProgram(id_);
    // Attached shaders are only marked here and go when the program does.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = InfoLog(id_, true);
        // The destructor does not run for an object whose constructor throws.
        glDeleteProgram(id_);
        throw ShaderError("Cannot link the " + name + " shader: " + log);
    }
}

GlProgram::~GlProgram() {
    glDeleteProgram(id_);
}

} // namespace Engine
