#pragma once

#include <optional>
#include <string>

namespace Engine {

// What tells this build of the program from every other: the linker's build id of the file
// holding the engine's code (the same sources built the same way give the same id). The web
// build has no linker build id: its programs carry `kWebBuildIdentity`, a digest of the
// object files of the engine, the game and Bullet made when they are linked
// (cmake/WebIdentity.cmake), which every web program links.
std::optional<std::string> ProgramIdentity();

#if defined(__EMSCRIPTEN__)
extern const char* const kWebBuildIdentity;
#endif

} // namespace Engine
