#pragma once

// The check of the build list before anything runs, so that a player never meets a broken
// scene later. Depends on the scene module (the loader, file reading) and the store's
// whole-file writes.

#include "engine/scene/ContentError.h"
#include "engine/scene/Project.h"

#include <filesystem>
#include <vector>

namespace Engine {

// Checks that every scene of the build list loads: first that every entry names a scene
// file that can be read (every one that cannot is reported, at its place in project.json),
// then that each loads in full (the first error). Nothing when all is well.
//
// `record` (optional) is a file where content that passed is remembered: this program's
// identity and a digest of the whole content folder. When both match, nothing is loaded:
// the same program gives the same content the same verdict. After loads that pass, the
// record is written (its folder made if need be); a record that cannot be written is only
// logged.
std::vector<ContentError> ValidateBuildList(const Project& project,
                                            const std::filesystem::path& record = {});

} // namespace Engine
