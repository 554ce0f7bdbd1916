#pragma once

#include <optional>
#include <string>

namespace Engine {

// What tells this build of the program from every other: the linker's build id of the file
// holding the engine's code (the same sources built the same way give the same id). Nothing
// where the platform has none (the web build).
std::optional<std::string> ProgramIdentity();

} // namespace Engine
