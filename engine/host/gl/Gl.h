#pragma once

// The GL functions: OpenGL 3.3 core through libepoxy in the window, WebGL 2 (OpenGL ES 3.0)
// in the browser.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
