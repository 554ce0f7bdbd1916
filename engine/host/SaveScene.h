#pragma once

#include "engine/runtime/Runtime.h"

#include <filesystem>

namespace Engine {

// Writes the active scene in the scene file format, as both hosts do at the end of a run,
// whole or not at all (a temporary file renamed over it), so a failed write leaves the old
// file. A file that cannot be written is logged as an error and returns false.
bool SaveActiveScene(Runtime& runtime, const std::filesystem::path& file);

} // namespace Engine
