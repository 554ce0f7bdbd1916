#pragma once

// The GLSL sources of the scene's drawing (GlScene): the lit pass, the sun's shadow map,
// the sky gradient and the debug lines, for OpenGL 3.3 core.
namespace Engine::GlShaders {

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;

} // namespace Engine::GlShaders
