#pragma once

#include <filesystem>

namespace Runner {

// The bundled content: found relative to the program first, so an installed or moved tree
// plays its own copy (share/runner/content beside bin/, or content/ next to the program);
// a program in the build tree falls back to the source tree's content.
std::filesystem::path BundledContentFolder();

} // namespace Runner
